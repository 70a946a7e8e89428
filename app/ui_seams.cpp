#include "app/ui_seams.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <chrono>

#include "app/palette_lookup.h"
#include "app/save_types.h"

namespace ravix::gui {

bool UiSeams::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

double UiSeams::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int UiSeams::AskStepCount(QWidget* parent, const QString& stepName, int value, int maximum) {
    bool ok = false;
    const int count = QInputDialog::getInt(parent, QStringLiteral("Step repeat count"),
                                           QStringLiteral("Times %1 runs in a row:").arg(stepName), value, 1,
                                           maximum, 1, &ok);
    return ok ? count : 0;
}

QString UiSeams::InstalledPalette() const { return InstalledPalettePath(QCoreApplication::applicationDirPath()); }

namespace {

// Qt's own dialog sizes its type list to the longest filter (the picture
// types run to hundreds of pixels) and its columns to their headers: kept
// within the screen, the list elides and the name column takes the room.
void FitDialogToScreen(QFileDialog& dialog, QWidget* parent) {
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        types->setMinimumContentsLength(20);
        types->view()->setTextElideMode(Qt::ElideMiddle);
    }
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize room = screen->availableGeometry().size();
    dialog.setMaximumSize(room);
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        types->view()->setMaximumWidth(room.width());
    for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || header->count() < 2) continue;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 400)).boundedTo(room));
}

// "TIFF picture (*.tif)" -> "*.tif"
QString ChosenPattern(const QFileDialog& dialog) {
    const QString chosen = dialog.selectedNameFilter();
    const qsizetype open = chosen.lastIndexOf(QLatin1Char('('));
    return open < 0 ? QString() : chosen.mid(open + 1).chopped(1).section(QLatin1Char(' '), 0, 0);
}

// A line under the name field naming every file the save will write, kept
// up to date as the name, the folder or the type changes.
void ShowFilesWritten(QFileDialog& dialog, const FilesWritten& filesFor) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    auto* label = new QLabel(&dialog);
    label->setObjectName(QString::fromLatin1(kFilesWrittenLabel));
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    // The name field of Qt's own dialog; it has carried this name since Qt 4.
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto update = [&dialog, label, nameEdit, filesFor] {
        const QString typed = nameEdit ? nameEdit->text().trimmed() : QString();
        label->setText(typed.isEmpty() ? QString()
                                       : FilesWrittenText(filesFor(dialog.directory().filePath(typed),
                                                                   ChosenPattern(dialog))));
    };
    if (nameEdit) QObject::connect(nameEdit, &QLineEdit::textChanged, label, update);
    QObject::connect(&dialog, &QFileDialog::filterSelected, label, update);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, label, update);
    update();
}

QString RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter,
                      const QString& defaultSuffix, const QString& folder = QString(),
                      QString* chosenPattern = nullptr, const FilesWritten* filesFor = nullptr,
                      const QString& startName = QString(), QString* lastType = nullptr) {
    QFileDialog dialog(parent);
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setSizeGripEnabled(true);
    FitDialogToScreen(dialog, parent);
    if (lastType && !lastType->isEmpty() && dialog.nameFilters().contains(*lastType))
        dialog.selectNameFilter(*lastType);
    // A save starts in the type the caller remembers ("*.tif").
    if (chosenPattern && !chosenPattern->isEmpty() && mode == QFileDialog::AcceptSave)
        for (const QString& f : dialog.nameFilters())
            if (f.contains(QLatin1Char('(') + *chosenPattern + QLatin1Char(' ')) ||
                f.contains(QLatin1Char('(') + *chosenPattern + QLatin1Char(')')))
                dialog.selectNameFilter(f);
    if (filesFor) {
        // A platform dialog has no room for the line of names; and the
        // replace question must cover every file, so the caller asks it.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        ShowFilesWritten(dialog, *filesFor);
        if (!startName.isEmpty()) dialog.selectFile(startName);
    } else {
        // Replacing an existing script is confirmed by the dialog (Qt's default).
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (lastType) *lastType = dialog.selectedNameFilter();
    if (chosenPattern) *chosenPattern = ChosenPattern(dialog);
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

QString FilesWrittenText(const QStringList& paths) {
    return paths.isEmpty() ? QString() : QStringLiteral("Writes ") + FileNames(paths);
}

QString MessageText(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString QtUiSeams::OpenFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    // The type chosen last time for this list of types is chosen again.
    return RunFileDialog(parent, QFileDialog::AcceptOpen, filter, defaultSuffix, startFolder_, nullptr, nullptr,
                         QString(), &openTypes_[filter]);
}

QString QtUiSeams::SaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    return RunFileDialog(parent, QFileDialog::AcceptSave, filter, defaultSuffix, startFolder_);
}

QString QtUiSeams::SaveFileAs(QWidget* parent, const QString& filter, QString* chosenPattern) {
    // No default suffix: the chosen type adds its own.
    return RunFileDialog(parent, QFileDialog::AcceptSave, filter, QString(), startFolder_, chosenPattern);
}

QString QtUiSeams::SaveFiles(QWidget* parent, const QString& filter, const FilesWritten& filesFor,
                             QString* chosenPattern, const QString& startName) {
    return RunFileDialog(parent, QFileDialog::AcceptSave, filter, QString(), startFolder_, chosenPattern, &filesFor,
                         startName);
}

bool QtUiSeams::AskReplace(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ravix"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SaveChangesAnswer QtUiSeams::AskSaveChanges(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Ravix"), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Alt and the letter, or the letter alone, answer.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Don't save"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));
    switch (box.exec()) {
        case QMessageBox::Save: return SaveChangesAnswer::Save;
        case QMessageBox::Discard: return SaveChangesAnswer::Discard;
        default: return SaveChangesAnswer::Cancel;
    }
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
