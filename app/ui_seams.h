// Everything the commands ask of the user or the desktop goes through here,
// so tests can answer dialogs and capture messages without a click.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;
class QWidget;

namespace ravix::gui {

enum class MessageType { Warning, Error };
enum class SaveChangesAnswer { Save, Discard, Cancel };

// Every file a save writes for the name being typed and the type chosen
// ("*.tif"), derived ones included.
using FilesWritten = std::function<QStringList(const QString& typed, const QString& chosenPattern)>;

class UiSeams {
public:
    virtual ~UiSeams() = default;
    // An existing file, or empty when the user cancels.
    virtual QString OpenFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    // A file to write (the user has confirmed replacing it), or empty.
    virtual QString SaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    // Where the next file dialog starts; empty = wherever it likes.
    virtual void StartIn(const QString& folder) { (void)folder; }
    // A file to write and the pattern of the type the user chose ("*.tif"),
    // empty when the dialog does not tell.
    virtual QString SaveFileAs(QWidget* parent, const QString& filter, QString* chosenPattern) {
        if (chosenPattern) chosenPattern->clear();
        return SaveFile(parent, filter, QString());
    }
    // A name for a save that may write other files than the one typed: the
    // dialog shows filesFor's files while the user types. It asks nothing
    // about replacing; the caller asks once for all files (AskReplace).
    // startName, when given, is in the name field at the start.
    virtual QString SaveFiles(QWidget* parent, const QString& filter, const FilesWritten& filesFor,
                              QString* chosenPattern, const QString& startName = QString()) {
        (void)filesFor;
        (void)startName;
        return SaveFileAs(parent, filter, chosenPattern);
    }
    // Yes / No; true to replace.
    virtual bool AskReplace(QWidget* parent, const QString& text) = 0;
    // Save / Discard / Cancel, before unsaved changes are lost.
    virtual SaveChangesAnswer AskSaveChanges(QWidget* parent, const QString& text) = 0;
    // The standard message dialog: "Warnung" or "Fehler", one OK button.
    virtual void Message(QWidget* parent, MessageType type, const QString& text) = 0;
    // The application's error box: caption "Ravix", stop icon, one OK button.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    // Ends the event loop.
    virtual void Quit() = 0;
    // The installed GRAY2.PAL, beside the program; empty when there is none.
    virtual QString InstalledPalette() const;
    // Called on a load's or save's own thread before it works (tests hold it there).
    virtual void BeforeFileWork() {}
    // Opens a page or file in the desktop's browser; false when none would.
    virtual bool OpenUrl(const QUrl& url);
    // Seconds on a clock that only goes forward (the progress dialog's time left).
    virtual double Seconds() const;
    // A script step's repeat count, 1 to `maximum`, starting at `value`; 0 when cancelled.
    virtual int AskStepCount(QWidget* parent, const QString& stepName, int value, int maximum);
};

// Dialogs of Qt; the filter texts are "Caption|pattern|Caption|pattern".
class QtUiSeams : public UiSeams {
public:
    QString OpenFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    QString SaveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    void StartIn(const QString& folder) override { startFolder_ = folder; }
    QString SaveFileAs(QWidget* parent, const QString& filter, QString* chosenPattern) override;
    QString SaveFiles(QWidget* parent, const QString& filter, const FilesWritten& filesFor,
                      QString* chosenPattern, const QString& startName = QString()) override;
    bool AskReplace(QWidget* parent, const QString& text) override;
    SaveChangesAnswer AskSaveChanges(QWidget* parent, const QString& text) override;
    void Message(QWidget* parent, MessageType type, const QString& text) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
    void Quit() override;

private:
    QString startFolder_;
    // The type last chosen in each open dialog, by its filter text.
    QHash<QString, QString> openTypes_;
};

// "VGA-Files|*.VGA|Pictures|*.png;*.gif|All Files...|*.*"
//   -> "VGA-Files (*.VGA);;Pictures (*.png *.gif);;All Files... (*)".
QString QtNameFilters(const QString& barSeparated);

// What the save dialog shows under the name: "Writes a.csv and a.png".
QString FilesWrittenText(const QStringList& paths);
// The object name of that label, for tests that look at the real dialog.
inline constexpr const char* kFilesWrittenLabel = "FilesWritten";

// Message texts carry CR LF line breaks; Qt wants LF.
QString MessageText(const char* text);

}  // namespace ravix::gui
