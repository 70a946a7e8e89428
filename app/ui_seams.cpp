#include "app/ui_seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace ravix::gui {
namespace {

QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter,
                      const QString& defaultSuffix, const QString& folder = QString(),
                      QString* chosenPattern = nullptr) {
    QFileDialog dialog(parent);
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // Replacing an existing script is confirmed by the dialog (Qt's default).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (chosenPattern) {
        // "TIFF picture (*.tif)" -> "*.tif"
        const QString chosen = dialog.selectedNameFilter();
        const qsizetype open = chosen.lastIndexOf(QLatin1Char('('));
        *chosenPattern = open < 0 ? QString() : chosen.mid(open + 1).chopped(1).section(QLatin1Char(' '), 0, 0);
    }
    return dialog.selectedFiles().constFirst();
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace

QString QtNameFilters(const QString& barSeparated) {
    const QStringList parts = barSeparated.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        // "*.*" means every file; on this platform names need not have a dot.
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        // Several patterns are separated by semicolons here, by spaces in Qt.
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString MessageText(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString QtUiSeams::OpenFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    return RunFileDialog(parent, QFileDialog::AcceptOpen, filter, defaultSuffix, startFolder_);
}

QString QtUiSeams::SaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    return RunFileDialog(parent, QFileDialog::AcceptSave, filter, defaultSuffix, startFolder_);
}

QString QtUiSeams::SaveFileAs(QWidget* parent, const QString& filter, QString* chosenPattern) {
    // No default suffix: the chosen type adds its own.
    return RunFileDialog(parent, QFileDialog::AcceptSave, filter, QString(), startFolder_, chosenPattern);
}

void QtUiSeams::Message(QWidget* parent, MessageType type, const QString& text) {
    if (type == MessageType::Warning)
        ShowBox(parent, QMessageBox::Warning, QStringLiteral("Warnung"), text);
    else
        ShowBox(parent, QMessageBox::Critical, QStringLiteral("Fehler"), text);
}

void QtUiSeams::ErrorBox(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Ravix"), text);
}

void QtUiSeams::Quit() { QApplication::quit(); }

}  // namespace ravix::gui
