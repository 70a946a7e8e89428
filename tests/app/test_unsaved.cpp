// A changed picture is never thrown away without the question: closing the
// window, quitting and every way of loading another picture ask to save it.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/recent_pictures.h"
#include "app/gui_test_util.h"
#include "core/files/loader.h"

using ravix::gui::SaveChangesAnswer;

namespace {

// Drives a workbench window through each way of leaving a picture and checks what is asked, saved,
// loaded and quit. The answers to questions and file dialogs are queued in wb.seams before the
// action, and the questions, messages and quits recorded there are compared afterwards. A data
// table crosses the ways listed here with the picture's state and the user's answer; Act performs
// the way, and Quits and Loads choose which outcome is expected. Two further tests cover a second
// save to the same file and a drop that cannot be read.
enum class Way { CloseWindow, CtrlQ, CloseItem, TitleDoubleClick, LoadDialog, Drop, Recent };

// CloseWindow belongs to neither group: it is judged by the window's visibility, and the quit
// count must stay 0 for it.
bool Quits(Way w) { return w == Way::CtrlQ || w == Way::CloseItem || w == Way::TitleDoubleClick; }
bool Loads(Way w) { return w == Way::LoadDialog || w == Way::Drop || w == Way::Recent; }

// Waits until the calculation has ended, so that callers can read the resulting picture straight
// away. A failed check in a helper leaves only the helper; the calling test runs on.
void Run(Workbench& wb, const QString& filter) {
    ClickTreeItem(wb.main.Controls().filterTree, filter);
    wb.main.Controls().useFilterButton->click();
    QTRY_VERIFY(!wb.main.CalculationRunning());
}

// The path is queued before the click, so that it is there when the button's handler asks for a
// file.
void LoadByDialog(Workbench& wb, const QString& path) {
    wb.seams.filesToOpen << path;
    wb.main.Controls().loadButton->click();
}

void Act(Workbench& wb, Way way, const QString& other) {
    // Key events such as Ctrl+Q depend on the window being active, so this is waited for whichever
    // way is taken.
    wb.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wb.main));
    switch (way) {
        case Way::CloseWindow: wb.main.close(); break;
        case Way::CtrlQ: QTest::keySequence(&wb.main, QKeySequence(QStringLiteral("Ctrl+Q"))); break;
        case Way::CloseItem: wb.main.Controls().closeItem->trigger(); break;
        case Way::TitleDoubleClick: QTest::mouseDClick(wb.main.Controls().menuImage, Qt::LeftButton, {}, QPoint(10, 10)); break;
        case Way::LoadDialog: LoadByDialog(wb, other); break;
        case Way::Drop: QVERIFY(DropFiles(&wb.main, {other}).dropAccepted); break;
        // The menu is not opened on screen, so aboutToShow is emitted by hand before its actions
        // are read. The picture just remembered must come first in the list.
        case Way::Recent: {
            ravix::gui::RememberRecentPicture(other);
            emit wb.main.Controls().recentMenu->aboutToShow();
            const QList<QAction*> items = wb.main.Controls().recentMenu->actions();
            QVERIFY(!items.isEmpty());
            items.constFirst()->trigger();
            break;
        }
    }
}

ravix::Picture FilePicture(const QString& path) {
    return ravix::ReadPictureFile(QFile::encodeName(path).toStdString()).picture;
}

}  // namespace

class UnsavedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }
    // Runs before each test row, so recent entries left by one row do not reach the next.
    void init() { QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).remove(QStringLiteral("recentFiles")); }

    void changedPictureAsksFirst_data() {
        // The enum travels as an int and is cast back in the test, so it needs no meta-type
        // declaration.
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("change");  // "run", "none", "undone"
        QTest::addColumn<QString>("answer");  // "save", "discard", "cancel", "save cancelled"
        const std::pair<Way, const char*> ways[] = {
            {Way::CloseWindow, "close window"}, {Way::CtrlQ, "Ctrl+Q"},
            {Way::CloseItem, "close item"},     {Way::TitleDoubleClick, "title double click"},
            {Way::LoadDialog, "load dialog"},   {Way::Drop, "drop"},
            {Way::Recent, "recent list"}};
        // Six rows for each way, four answers plus two without a question: 7 ways give 42 rows.
        for (const auto& [way, name] : ways) {
            for (const char* answer : {"save", "discard", "cancel", "save cancelled"})
                QTest::addRow("%s, %s", name, answer) << int(way) << "run" << answer;
            QTest::addRow("%s, unchanged", name) << int(way) << "none" << "";
            QTest::addRow("%s, run undone", name) << int(way) << "undone" << "";
        }
    }

    void changedPictureAsksFirst() {
        QFETCH(int, way);
        QFETCH(QString, change);
        QFETCH(QString, answer);
        const Way w = Way(way);
        const QString other = SamplePath("TEXTURE.VGA");
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("kept.pgm"));
        Workbench wb;
        wb.Show();
        LoadByDialog(wb, SamplePath("PORTRAIT.VGA"));
        const ravix::Picture loaded = wb.ws->CurrentPicture;
        if (change != QLatin1String("none")) Run(wb, QStringLiteral("Lighten"));
        // Undo must bring back a picture equal to the loaded one; with nothing left to lose, no
        // question is expected.
        if (change == QLatin1String("undone")) {
            wb.main.Controls().undoItem->trigger();
            QVERIFY(wb.ws->CurrentPicture == loaded);
        }
        const ravix::Picture before = wb.ws->CurrentPicture;
        const QString name = wb.main.Controls().loadedNameLabel->text();
        const int lines = wb.main.Controls().historyList->count();

        if (answer == QLatin1String("save")) wb.seams.saveChangesAnswers << SaveChangesAnswer::Save;
        if (answer == QLatin1String("save")) wb.seams.filesToSave << saved;
        // Same answer as "save" but with no file name queued, which stands for a cancelled file
        // dialog; the outcome must equal "cancel".
        if (answer == QLatin1String("save cancelled")) wb.seams.saveChangesAnswers << SaveChangesAnswer::Save;
        if (answer == QLatin1String("discard")) wb.seams.saveChangesAnswers << SaveChangesAnswer::Discard;
        if (answer == QLatin1String("cancel")) wb.seams.saveChangesAnswers << SaveChangesAnswer::Cancel;
        Act(wb, w, other);

        const bool asked = change == QLatin1String("run");
        // The whole list is compared, so a question asked twice fails as well as a missing one.
        QCOMPARE(wb.seams.questions,
                 asked ? QStringList{QStringLiteral("PORTRAIT.VGA has changes that are not saved.\nSave them?")}
                       : QStringList{});
        // "save cancelled" was asked and is neither save nor discard, so it gives false; rows with
        // an empty answer were not asked, so they give true.
        const bool goesOn = answer == QLatin1String("save") || answer == QLatin1String("discard") || !asked;
        QCOMPARE(QFile::exists(saved), answer == QLatin1String("save"));
        // Compared with the picture taken before the action, since a loading way has replaced the
        // current one by now.
        if (answer == QLatin1String("save")) QVERIFY(FilePicture(saved) == before);
        QCOMPARE(wb.seams.quits, Quits(w) && goesOn ? 1 : 0);
        if (w == Way::CloseWindow) QCOMPARE(wb.main.isVisible(), !goesOn);
        if (Loads(w) && goesOn) {
            QVERIFY(wb.ws->CurrentPicture == FilePicture(other));
            QVERIFY(!wb.main.HasUnsavedChanges());
        }
        if (!goesOn) {
            // Everything as it was, undo included.
            QVERIFY(wb.main.isVisible());
            QVERIFY(wb.ws->CurrentPicture == before);
            QCOMPARE(wb.main.Controls().loadedNameLabel->text(), name);
            QCOMPARE(wb.main.Controls().historyList->count(), lines);
            QVERIFY(wb.main.UndoSteps().CanUndo());
            QVERIFY(wb.main.HasUnsavedChanges());
        }
    }

    // Saved once, a change is asked about under the saved file's name, and
    // Save writes there without a dialog.
    void saveGoesToTheFileLastSaved() {
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("mine.tif"));
        Workbench wb;
        wb.Show();
        LoadByDialog(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"));
        // Only one file name is queued for the two saves in this test.
        wb.seams.filesToSave << saved;
        wb.main.Controls().savePictureItem->trigger();
        QVERIFY(!wb.main.HasUnsavedChanges());
        Run(wb, QStringLiteral("Darken"));
        const ravix::Picture changed = wb.ws->CurrentPicture;
        wb.seams.saveChangesAnswers << SaveChangesAnswer::Save;
        wb.main.Controls().closeItem->trigger();
        QCOMPARE(wb.seams.questions,
                 QStringList{QStringLiteral("mine.tif has changes that are not saved.\nSave them?")});
        // Still one entry after two saves: the second did not go through the file dialog.
        QCOMPARE(wb.seams.saveFilters.size(), 1);
        QVERIFY(FilePicture(saved) == changed);
        QCOMPARE(wb.seams.quits, 1);
    }

    // A picture that cannot be read loses nothing, so nothing is asked.
    void refusedDropAsksNothing() {
        QTemporaryDir dir;
        const QString words = dir.filePath(QStringLiteral("words.png"));
        QFile f(words);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        // Closing flushes the text to disk before the window reads the file.
        f.close();
        Workbench wb;
        wb.Show();
        QVERIFY(wb.main.OpenPictureFile(SamplePath("PORTRAIT.VGA")));
        Run(wb, QStringLiteral("Lighten"));
        const ravix::Picture changed = wb.ws->CurrentPicture;
        // The drop itself is accepted; the refusal shows as the single message checked below, with
        // the changed picture kept.
        QVERIFY(DropFiles(&wb.main, {words}).dropAccepted);
        QVERIFY(wb.seams.questions.isEmpty());
        QCOMPARE(wb.seams.messages.size(), 1);
        QVERIFY(wb.ws->CurrentPicture == changed);
    }
};

// The test class is defined in this source file, so its moc output has to be included here too.
QTEST_MAIN(UnsavedTest)
#include "test_unsaved.moc"
