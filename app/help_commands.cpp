// The help commands: the chosen filter's description, the keys page made
// from the action table, and the documentation in the desktop's browser.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>
#include <QUrl>

#include "app/actions.h"
#include "app/command_text.h"
#include "app/help_dialog.h"
#include "app/main_window.h"
#include "core/workbench/filter_help.h"

using namespace ravix;
using namespace ravix::gui;

namespace {

// The HTML manual, found only relative to the program (the build tree has
// the installed layout), so no path of the building machine is compiled in.
QString ManualIndex() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/ravix/html"))
        .absoluteFilePath(QStringLiteral("index.html"));
}

}  // namespace

void MainWindow::showFilterDescription() {
    const int index = SelectedFilterIndex();
    if (index < 0) return;
    if (!help_) help_ = new HelpDialog(this);
    const QString text = Qs(FilterDescriptionText(static_cast<unsigned>(index)));
    help_->ShowPage(Qs(FilterName(static_cast<unsigned>(index))),
                    QStringLiteral("<pre style=\"white-space: pre-wrap\">%1</pre>").arg(text.toHtmlEscaped()));
}

void MainWindow::showKeys() {
    if (!help_) help_ = new HelpDialog(this);
    help_->ShowPage(QStringLiteral("Keys"), KeysHtml());
}

void MainWindow::openDocumentation() {
    const QString index = ManualIndex();
    if (!QFileInfo(index).isFile()) {
        seams_->ErrorBox(this, QStringLiteral("The manual is not installed: %1 does not exist.").arg(index));
        return;
    }
    seams_->OpenUrl(QUrl::fromLocalFile(index));
}

void MainWindow::findFilter() {
    if (ui_.filterSearch && ui_.filterSearch->isVisible()) {
        ui_.filterSearch->setFocus();
        ui_.filterSearch->selectAll();
        return;
    }
    ui_.filterTree->setFocus();
}
