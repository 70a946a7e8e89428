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

// Installed beside the program, else the source tree's pages.
QString DocumentationFolder() {
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/ravix");
    if (QFileInfo(installed).isDir()) return QDir(installed).absolutePath();
    return QStringLiteral(RAVIX_DOCS_DIR);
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
    const QDir folder(DocumentationFolder());
    for (const char* page : {"index.html", "index.md", "manual.md", "README.md"})
        if (folder.exists(QString::fromLatin1(page))) {
            seams_->OpenUrl(QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(page))));
            return;
        }
    seams_->OpenUrl(QUrl::fromLocalFile(folder.absolutePath()));
}

void MainWindow::findFilter() {
    if (ui_.filterSearch && ui_.filterSearch->isVisible()) {
        ui_.filterSearch->setFocus();
        ui_.filterSearch->selectAll();
        return;
    }
    ui_.filterTree->setFocus();
}
