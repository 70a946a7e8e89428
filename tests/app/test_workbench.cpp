// The workbench keeps the user's work: undo and redo over runs, scripts and
// resets; saving the picture and exporting the graphs; the zoom window; the
// settings file.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/save_types.h"
#include "app/settings.h"
#include "app/zoom_window.h"
#include "app/gui_test_util.h"
#include "core/engine/region.h"
#include "core/workbench/line_tool.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/workbench/save_file.h"

using ravix::gui::ZoomWindow;
using ravix::gui::ZoomMapping;

namespace {

// Returns the lines from top to bottom, greyed ones included, so the result alone does not tell
// what is undone.
QStringList Lines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Which lines are shown greyed, as 0/1 per line.
QString Greyed(const QListWidget* list) {
    // Greyed means drawn in the palette's disabled text colour. An item with no colour of its own
    // yields a default black brush, so the role must also be valid, or a palette with black
    // disabled text would mark every line. Three lines with the last one undone give "001".
    const QColor grey = list->palette().color(QPalette::Disabled, QPalette::Text);
    QString out;
    for (int i = 0; i < list->count(); ++i)
        out += list->item(i)->data(Qt::ForegroundRole).value<QBrush>().color() == grey &&
                       list->item(i)->data(Qt::ForegroundRole).isValid()
                   ? QLatin1Char('1')
                   : QLatin1Char('0');
    return out;
}

// What undo has to bring back: the levels, the frame as displayed and the history lines. The
// members are values, so a snapshot stays as it was while the workbench moves on.
struct Snapshot {
    ravix::Picture picture;
    std::vector<ravix::Rgb555> frame;
    // All lines in the list at that moment, which includes greyed ones if a step is undone.
    QStringList lines;
};

// Take it only between runs: the three parts are read one after another without a lock.
Snapshot Take(Workbench& wb) {
    return {wb.ws->CurrentPicture, wb.ws->DisplayFrame, Lines(wb.main.Controls().historyList)};
}

// The shared helpers under the short names the tests use.
void Load(Workbench& wb, const QString& path) { LoadPicture(wb, path); }
void Run(Workbench& wb, const QString& filter, int times) { RunFilter(wb, filter, times); }

// Keys reach the window's shortcuts only while it is the active one.
void Key(Workbench& wb, QKeySequence keys) {
    // If the window does not become active, the check returns from Key before anything is sent,
    // and the calling test then fails on the state it expects.
    wb.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wb.main));
    QTest::keySequence(&wb.main, keys);
}

// Compares the workbench with a snapshot. `greyed` has one digit for every line in the list, so it
// also fixes how many lines there are.
void ExpectState(Workbench& wb, const Snapshot& s, const QString& greyed) {
    QVERIFY(wb.ws->CurrentPicture == s.picture);
    QVERIFY(wb.ws->DisplayFrame == s.frame);
    // Only as many lines as the snapshot has are compared, because undone lines stay below them.
    // After one undo of two runs the list has two lines and the snapshot one, and the second is
    // covered by the greyed digits.
    QCOMPARE(Lines(wb.main.Controls().historyList).mid(0, s.lines.size()), s.lines);
    QCOMPARE(Greyed(wb.main.Controls().historyList), greyed);
    // Restoring a picture must also take away a brightness run drawn on the one before.
    QVERIFY(!wb.main.Controls().runLabel->isVisible());
}

// True only if the file took every byte. The file closes when the function returns, so the content
// is on disk for whoever reads it next.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Copies the bytes, so a temporary vector can be passed in.
QByteArray Bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Levels rise slowly in both directions and wrap at 256, using whole-number division. Pixel (20,
// 10) gets 2 + 3 = 5, and the last pixel of 4000 x 3000 gets 571 + 999 = 1570, which wraps to 34.
// Every row and column changes, so a picture read back with the wrong size does not compare equal.
ravix::Picture Ramp(int width, int height) {
    ravix::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = static_cast<std::uint8_t>((x / 7 + y / 3) % 256);
    return p;
}

// A brightness run drawn with the mouse across the picture view.
void DrawRun(Workbench& wb) {
    // The points are in the view's coordinates, where the picture starts at (23, 50). Pressing at
    // (50, 60) and releasing at (150, 80) therefore draws a run from picture pixel (27, 10) to
    // (127, 30), the numbers used by the export tests.
    QWidget* image = wb.main.Controls().skinImage;
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(50, 60));
    // A move between press and release, so that the view sees a drag and not just a click.
    DragTo(image, QPoint(100, 70));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(150, 80));
    QVERIFY(wb.ws->BrightnessRunShown);
}

}  // namespace

class WorkbenchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    // ---- undo ----

    void undoAndRedoRestorePictureLinesAndView() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // No runs yet, so this snapshot has no lines. Undo can go back this far but not past it.
        const Snapshot start = Take(wb);
        Run(wb, QStringLiteral("Lighten"), 2);
        const Snapshot a = Take(wb);
        Run(wb, QStringLiteral("Normal Blur"), 1);
        const Snapshot b = Take(wb);
        QCOMPARE(b.lines.size(), 2);
        // Drawn so that the first undo has a brightness run to clear; ExpectState checks that its
        // label is gone.
        DrawRun(wb);

        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        ExpectState(wb, a, QStringLiteral("01"));
        QCOMPARE(Lines(wb.main.Controls().historyList), b.lines);  // the undone line stays, greyed
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        ExpectState(wb, start, QStringLiteral("11"));
        // One undo too many must change nothing, neither the picture nor the greyed lines.
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));  // nothing before the load
        ExpectState(wb, start, QStringLiteral("11"));
        // Ctrl+Shift+Z and Ctrl+Y both redo. One step is taken with each.
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
        ExpectState(wb, a, QStringLiteral("01"));
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Y")));
        ExpectState(wb, b, QStringLiteral("00"));

        // A new run after an undo drops what was undone.
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        Run(wb, QStringLiteral("Darken"), 1);
        // The undo went back to the first run, so Darken takes the place of the blur line. Two
        // lines remain, both active, and nothing is left to redo.
        QCOMPARE(Lines(wb.main.Controls().historyList), (QStringList{a.lines[0], QStringLiteral("Darken x 1")}));
        QCOMPARE(Greyed(wb.main.Controls().historyList), QStringLiteral("00"));
        QVERIFY(!wb.main.UndoSteps().CanRedo());
        QVERIFY(!wb.main.Controls().redoItem->isEnabled());
        QVERIFY(wb.main.Controls().undoItem->isEnabled());
    }

    void abortedRunIsOneStep() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("TEXTURE.VGA"));
        const Snapshot start = Take(wb);
        // A filter and a count long enough that the run cannot be over before the abort reaches
        // it.
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Marr-Hildreth"));
        wb.main.Controls().repeatCount->setValue(1000);
        // Queued before the start, so the abort is clicked as soon as the event loop turns.
        QTimer::singleShot(0, &wb.progress, [&] { wb.progress.abortButton->click(); });
        wb.main.Controls().useFilterButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wb.main.CalculationRunning(), 50000);
        // Shows that the run really was cut short; otherwise the history text below would have no
        // "of 1000".
        QVERIFY(wb.ws->PassesDone < 1000);
        // The line names the passes actually done, so a run stopped after 3 reads "Marr-Hildreth x
        // 3 of 1000". The count is taken from the workspace because it differs from run to run.
        QCOMPARE(Lines(wb.main.Controls().historyList),
                 QStringList{QStringLiteral("Marr-Hildreth x %1 of 1000").arg(wb.ws->PassesDone.load())});
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        // One undo removes all the passes that were done, and the aborted run's line stays,
        // greyed.
        ExpectState(wb, start, QStringLiteral("1"));
    }

    void resetAndScriptAreSteps() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"), 3);
        const Snapshot a = Take(wb);
        wb.main.Controls().resetButton->click();
        const Snapshot reset = Take(wb);
        // A reset empties the list instead of greying it, and undoing the reset brings the line
        // back as active.
        QVERIFY(reset.lines.isEmpty());
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        ExpectState(wb, a, QStringLiteral("0"));

        // A script (with its reset before it) is one step too.
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Darken"));
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        wb.main.Controls().runScriptButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        // The reset emptied the history; the script leaves its own line.
        QCOMPARE(Lines(wb.main.Controls().historyList),
                 QStringList{QStringLiteral("Script (2 steps): Darken, Blur")});  // list names
        // Makes sure the script changed the picture, since otherwise the undo below would prove
        // nothing.
        QVERIFY(!(wb.ws->CurrentPicture == a.picture));
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        // A single undo goes back past both the script and its reset, to the picture with one
        // Lighten line.
        ExpectState(wb, a, QStringLiteral("0"));
    }

    void historyLineGoesBackToThatRun() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"), 1);
        const Snapshot a = Take(wb);
        Run(wb, QStringLiteral("Darken"), 2);
        Run(wb, QStringLiteral("Normal Blur"), 1);
        const Snapshot c = Take(wb);
        QListWidget* hist = wb.main.Controls().historyList;
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(0)).center());
        ExpectState(wb, a, QStringLiteral("011"));
        QCOMPARE(Lines(hist), c.lines);
        // A greyed line brings its run back.
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(2)).center());
        // Clicking the last greyed line redoes both runs at once, so no line is left grey.
        ExpectState(wb, c, QStringLiteral("000"));
        // Back again, and a new run drops the greyed lines.
        QTest::mouseClick(hist->viewport(), Qt::LeftButton, {}, hist->visualItemRect(hist->item(0)).center());
        Run(wb, QStringLiteral("Lighten"), 4);
        // The new run replaces both greyed lines, so three lines become two.
        QCOMPARE(Lines(hist), (QStringList{a.lines[0], QStringLiteral("Lighten x 4")}));
        QCOMPARE(Greyed(hist), QStringLiteral("00"));
    }

    // What the list happens to hold is not the record: a line put into the
    // widget behind the document's back is gone after the next step, and
    // undo brings back the document's lines only.
    void theRecordIsTheDocumentsHistory() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        QListWidget* hist = wb.main.Controls().historyList;
        // Put into the widget only; the document's history knows nothing of it.
        hist->addItem(QStringLiteral("Stray x 1"));
        Run(wb, QStringLiteral("Lighten"), 2);
        // The list is rebuilt from the document after the run, so the stray line has gone.
        QCOMPARE(Lines(hist), QStringList{QStringLiteral("Lighten x 2")});
        // Asked of the record directly instead of through the keys. The state before the run has
        // no lines, although the widget showed one at the time.
        QCOMPARE(wb.main.UndoSteps().Undo()->lines.size(), std::size_t{0});
        QCOMPARE(wb.main.UndoSteps().Redo()->lines, std::vector<std::string>{"Lighten x 2"});
        // The document's own history must agree with the record that was just redone.
        QCOMPARE(wb.ws->History.ActiveTexts(), std::vector<std::string>{"Lighten x 2"});
    }

    void loadingStartsAfresh() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"), 1);
        Load(wb, SamplePath("TEXTURE.VGA"));
        const Snapshot loaded = Take(wb);
        // The Lighten run belonged to the picture before. Undoing it now would put that picture
        // back under the new one's name.
        QVERIFY(!wb.main.UndoSteps().CanUndo());
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        // An empty string stands for a list with no lines at all.
        ExpectState(wb, loaded, QString());
    }

    void budgetTooSmallMakesUndoUnavailable() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // One 320 x 200 picture needs 64000 bytes, so not even a single step fits. The runs
        // themselves must still work.
        wb.main.UndoSteps().SetBudget(1000);  // less than one picture
        Run(wb, QStringLiteral("Lighten"), 1);
        Run(wb, QStringLiteral("Darken"), 1);
        const Snapshot b = Take(wb);
        QVERIFY(!wb.main.Controls().undoItem->isEnabled());
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        // Ctrl+Z does nothing, and both lines stay active because neither run was undone.
        ExpectState(wb, b, QStringLiteral("00"));
        // Steps that do not fit are not kept in part either.
        QCOMPARE(wb.main.UndoSteps().BytesUsed(), std::size_t{0});
    }

    // The temporary folder cannot take an undo step: the status line says
    // so after that run, and not again.
    void aFailedSpillIsSaidOnce() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        QLabel* status = wb.main.Controls().statusLine;
        const QString usual = status->text();
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/nonexistent/ravix-no-such-dir");
        wb.main.UndoSteps().SpillTo(0, std::size_t{1} << 30);  // every step but the present one to the file
        Run(wb, QStringLiteral("Lighten"), 1);
        saved.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved);
        QCOMPARE(status->text(), QStringLiteral("Undo steps are kept in memory from now on: the temporary folder "
                                                "/nonexistent/ravix-no-such-dir does not exist."));
        Run(wb, QStringLiteral("Darken"), 1);
        QCOMPARE(status->text(), usual);
        // The steps are kept, in memory.
        QCOMPARE(wb.main.UndoSteps().BytesUsed(), 3 * wb.ws->CurrentPicture.size());
    }

    // ---- save and export ----

    void savePictureRoundTrips_data() {
        // `typed` is the name given in the dialog and `chosen` the pattern of the selected type,
        // empty for none. `written` is the file that must result, and `lossless` says whether it
        // must read back exactly.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("png") << "p.png" << "" << "p.png" << true;
        QTest::newRow("tiff") << "p.tif" << "" << "p.tif" << true;
        QTest::newRow("pgm") << "p.pgm" << "" << "p.pgm" << true;
        QTest::newRow("webp") << "p.webp" << "" << "p.webp" << true;
        QTest::newRow("jpeg") << "p.jpg" << "" << "p.jpg" << false;
        QTest::newRow("raw") << "p.raw" << "" << "p.raw" << true;
        QTest::newRow("chosen type") << "p" << "*.tif" << "p.tif" << true;
        // A known extension in the typed name wins over the chosen type.
        QTest::newRow("extension beats type") << "p.pgm" << "*.webp" << "p.pgm" << true;
        QTest::newRow("png by default") << "p" << "" << "p.png" << true;
    }

    void savePictureRoundTrips() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, lossless);
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"), 1);
        wb.seams.filesToSave << dir.filePath(typed);
        // Both dialog answers must be in place before Ctrl+S, which asks for them.
        wb.seams.chosenPattern = chosen;
        Key(wb, QKeySequence(QStringLiteral("Ctrl+S")));
        QVERIFY(wb.seams.errorBoxes.isEmpty());
        const QString path = dir.filePath(written);
        // Exactly one file may be in the folder, so a second file or a leftover from writing would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        // Read back from disk through the program's own loader, which takes the path as the file
        // system's bytes.
        const ravix::PictureLoad back = ravix::ReadPictureFile(QFile::encodeName(path).toStdString());
        QCOMPARE(back.picture.width(), 320);
        QCOMPARE(back.picture.height(), 200);
        if (lossless) {
            QVERIFY(back.picture == wb.ws->CurrentPicture);
        } else {
            long long diff = 0;
            for (std::size_t i = 0; i < back.picture.size(); ++i)
                diff += std::abs(int(back.picture[i]) - int(wb.ws->CurrentPicture[i]));
            // JPEG loses detail, so the mean difference per pixel must stay below 2 levels. For
            // 64000 pixels the summed differences must be under 128000.
            QVERIFY(diff / double(back.picture.size()) < 2.0);
        }
        // A successful save also remembers its folder for the next dialog.
        QCOMPARE(wb.main.AppSettings().saveFolder(), QFileInfo(path).absolutePath());
    }

    void saveFailuresShowTheErrorBoxAndKeepTheOldFile() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // A regular file that the second save treats as a folder.
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // Three ways to fail: a folder that does not exist, a file where a folder is needed, and a
        // Linux device on which every write reports a full disk.
        wb.seams.filesToSave << dir.filePath(QStringLiteral("missing/p.png")) << plain + QStringLiteral("/p.png")
                             << QStringLiteral("/dev/full");
        // Each trigger takes the next queued name. No save succeeds, so there is never a last file
        // to write to and the dialog is asked each time.
        for (int i = 0; i < 3; ++i) wb.main.Controls().savePictureItem->trigger();
        // Each names the file it is about.
        QCOMPARE(wb.seams.errorBoxes,
                 (QStringList{QStringLiteral("Datei nicht gefunden.\n") + dir.filePath(QStringLiteral("missing/p.png")),
                              wb.seams.errorBoxes.value(1), QStringLiteral("Zu wenig Speicherplatz.\n/dev/full")}));
        // The list above compares the second message with itself, which fixes only the number of
        // messages. Its ending, the path on its own line, is checked here.
        QVERIFY(wb.seams.errorBoxes.value(1).endsWith(QStringLiteral("\n") + plain + QStringLiteral("/p.png")));
        QVERIFY(!wb.seams.errorBoxes.value(1).isEmpty());
        QCOMPARE(FileBytes(plain), QByteArray("old"));
        // Hidden files are listed too, so a temporary file left behind by a failed save would be
        // found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain")});
    }

    void exportHistogramWritesCsvAndGraph() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // Taken before the run is drawn, while the graph still shows the histogram. The exported
        // PNG has to equal this frame and not the one on screen at the time of export.
        const std::vector<std::uint8_t> graph = ravix::GraphFrameRgb(*wb.ws);
        DrawRun(wb);  // the graph shows the run; the export is the histogram's
        wb.seams.filesToSave << dir.filePath(QStringLiteral("h.csv"));
        wb.main.Controls().exportHistogramItem->trigger();
        const QByteArray csv = FileBytes(dir.filePath(QStringLiteral("h.csv")));
        // The header comes first, then one row per level from 0 up; this picture has no pixel of
        // level 0.
        QVERIFY(csv.startsWith("level,count\n0,0\n1,"));
        // One header line and 256 levels, each ended by a line feed, make 257.
        QCOMPARE(csv.count('\n'), 257);
        const std::string expected = ravix::HistogramCsv(wb.ws->HistogramCounts);
        QCOMPARE(csv, QByteArray::fromStdString(expected));
        const std::vector<std::uint8_t> png = ravix::EncodeRgbPng(256, 200, graph.data());
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("h.png"))),
                 QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    }

    void exportStatisticsOfPictureOrSelection() {
        // Four quadrants of 160 x 100 at levels 10, 30, 50 and 70.
        QTemporaryDir dir;
        QByteArray pgm("P5\n320 200\n255\n");
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) pgm.append(static_cast<char>(10 + (x >= 160 ? 20 : 0) + (y >= 100 ? 40 : 0)));
        const QString picture = dir.filePath(QStringLiteral("quadrants.pgm"));
        QVERIFY(WriteFile(picture, pgm));
        Workbench wb;
        wb.Show();
        wb.main.UpdateCommandStates();
        QAction* item = wb.main.Controls().exportStatisticsItem;
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
        Load(wb, picture);
        wb.main.UpdateCommandStates();
        QVERIFY(item->isEnabled());

        wb.seams.filesToSave << dir.filePath(QStringLiteral("whole"));
        item->trigger();
        // Each level 10 or 30 off the mean 40: sd sqrt((900 + 100 + 100 + 900) / 4).
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("whole.csv"))),
                 QByteArray("pixels,min,max,mean,sd,median,mode\n64000,10,70,40.00,22.36,30,10\n"));

        // 1000 pixels each of 10 and 30, 100 each of 50 and 70: mean 52000 / 2200,
        // sd sqrt(1740000 / 2200 - mean^2) = 15.239.
        wb.main.SetSelection(ravix::Region{150, 0, 20, 110});
        wb.seams.filesToSave << dir.filePath(QStringLiteral("inside.csv"));
        item->trigger();
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("inside.csv"))),
                 QByteArray("pixels,min,max,mean,sd,median,mode\n2200,10,70,23.64,15.24,30,10\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("inside.csv"), QStringLiteral("quadrants.pgm"), QStringLiteral("whole.csv")}));
    }

    void exportBrightnessRunOnlyWhileShown() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("GRADIENT.VGA"));
        // Brings the menu items' enabled state up to date, as nothing here opens the menu.
        wb.main.UpdateCommandStates();
        QVERIFY(!wb.main.Controls().exportRunItem->isEnabled());
        // Queued so that the export would have a name to write to if it went ahead; the folder
        // staying empty then shows that it did not.
        wb.seams.filesToSave << dir.filePath(QStringLiteral("none.csv"));
        // Called directly, because triggering the disabled item would do nothing and leave the
        // method's own check untested.
        wb.main.exportBrightnessRun();
        QVERIFY(QDir(dir.path()).isEmpty());
        // Removes the unused name, or the real export below would take it instead of its own.
        wb.seams.filesToSave.clear();

        DrawRun(wb);
        wb.main.UpdateCommandStates();
        QVERIFY(wb.main.Controls().exportRunItem->isEnabled());
        wb.seams.filesToSave << dir.filePath(QStringLiteral("run.csv"));
        wb.main.Controls().exportRunItem->trigger();
        // The picture coordinates of the drawn run: the mouse points less the view's offset of
        // (23, 50).
        const auto samples = ravix::BrightnessRunSamples(wb.ws->CurrentPicture, 27, 10, 127, 30);
        // From column 27 to 127 is a distance of 100, and that many samples are taken, not 101.
        QCOMPARE(samples.size(), std::size_t{100});
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("run.csv"))),
                 QByteArray::fromStdString(ravix::BrightnessRunCsv(samples)));
        // This time the graph on screen is the run's, so the frame as it is now is the one
        // expected in the PNG.
        const std::vector<std::uint8_t> png = ravix::EncodeRgbPng(256, 200, ravix::GraphFrameRgb(*wb.ws).data());
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("run.png"))),
                 QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    }

    // Each export writes a table and a graph: both are named in the dialog,
    // neither replaces an existing file without the question, and No goes
    // back to the dialog. The brightness run's export the same.
    void exportsNameAndGuardBothFiles_data() {
        // Each row is used for both the histogram's and the run's export.
        QTest::addColumn<QStringList>("existing");  // files there before, holding "old"
        QTest::addColumn<QStringList>("typed");     // the dialog's answers, in order
        QTest::addColumn<QList<bool>>("answers");   // to the replace questions
        QTest::addColumn<QStringList>("shown");     // what the dialog named for each answer
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QString>("written");       // the base name of the files written, or none
        // After the No the dialog comes back, finds no further name and counts as cancelled, so
        // nothing is written.
        QTest::newRow("csv beside a picture, kept")
            << QStringList{"ovw.png"} << QStringList{"ovw.csv"} << QList<bool>{false}
            << QStringList{"Writes ovw.csv and ovw.png"}
            << QStringList{"ovw.png already exists.\nDo you want to replace it?"} << QString();
        QTest::newRow("both there, replaced")
            << QStringList{"h.csv", "h.png"} << QStringList{"h.csv"} << QList<bool>{true}
            << QStringList{"Writes h.csv and h.png"}
            << QStringList{"h.csv and h.png already exist.\nDo you want to replace them?"} << "h";
        QTest::newRow("no, then another name")
            << QStringList{"a.png"} << QStringList{"a.csv", "b.csv"} << QList<bool>{false}
            << QStringList{"Writes a.csv and a.png", "Writes b.csv and b.png"}
            << QStringList{"a.png already exists.\nDo you want to replace it?"} << "b";
        // Typing the graph's name leads to the same pair as typing the table's.
        QTest::newRow("graph's name typed") << QStringList{} << QStringList{"hx.png"} << QList<bool>{}
                                            << QStringList{"Writes hx.csv and hx.png"} << QStringList{} << "hx";
        // ".v1" is no extension the export knows, so it stays part of the base name and both
        // endings are added after it.
        QTest::newRow("other extension") << QStringList{} << QStringList{"hx.v1"} << QList<bool>{}
                                         << QStringList{"Writes hx.v1.csv and hx.v1.png"} << QStringList{}
                                         << "hx.v1";
    }

    void exportsNameAndGuardBothFiles() {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, questions);
        QFETCH(QString, written);
        // First the histogram's export, then the brightness run's, each with a fresh folder and
        // Workbench so that files and recorded questions do not mix.
        for (const bool run : {false, true}) {
            QTemporaryDir dir;
            Workbench wb;
            wb.Show();
            Load(wb, SamplePath("PORTRAIT.VGA"));
            // Drawn for both exports, so the histogram's is also tested while the graph shows
            // something else.
            DrawRun(wb);
            for (const QString& name : existing) QVERIFY(WriteFile(dir.filePath(name), "old"));
            for (const QString& name : typed) wb.seams.filesToSave << dir.filePath(name);
            wb.seams.replaceAnswers = answers;
            wb.main.UpdateCommandStates();  // as opening the menu does
            (run ? wb.main.Controls().exportRunItem : wb.main.Controls().exportHistogramItem)->trigger();

            QCOMPARE(wb.seams.saveFilters.value(0), QStringLiteral("CSV table and PNG graph|*.csv;*.png"));
            // One entry for each name answered. A dialog that ends without a name shows no files.
            QCOMPARE(wb.seams.filesShown, shown);
            QCOMPARE(wb.seams.questions, questions);
            // After each No the dialog comes back with the name refused.
            QStringList starts{QString()};
            // The first dialog starts with no name, and each No adds one that starts with the name
            // refused. For "no, then another name" that gives an empty name and then a.csv.
            for (qsizetype i = 0; i < answers.count(false); ++i) starts << dir.filePath(typed[i]);
            QCOMPARE(wb.seams.startNames, starts);
            QVERIFY(wb.seams.errorBoxes.isEmpty());
            // What was there before plus the written pair. In the replaced case these are the same
            // two names, hence the removal of duplicates, and sorting matches the order of
            // entryList.
            QStringList expected = existing;
            if (!written.isEmpty()) expected << written + QStringLiteral(".csv") << written + QStringLiteral(".png");
            expected.removeDuplicates();
            expected.sort();
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
            // Files outside the written pair must still hold "old". When nothing was written, that
            // goes for all of them.
            for (const QString& name : existing)
                if (!name.startsWith(written + QLatin1Char('.')) || written.isEmpty())
                    QCOMPARE(FileBytes(dir.filePath(name)), QByteArray("old"));
            if (written.isEmpty()) continue;
            const QByteArray csv = FileBytes(dir.filePath(written + QStringLiteral(".csv")));
            // The run is still shown after the export, so this frame is the run's graph and can be
            // compared only with the run's PNG.
            const std::vector<std::uint8_t> graph = ravix::GraphFrameRgb(*wb.ws);
            if (run) {
                const auto samples = ravix::BrightnessRunSamples(wb.ws->CurrentPicture, 27, 10, 127, 30);
                QCOMPARE(csv, QByteArray::fromStdString(ravix::BrightnessRunCsv(samples)));
                QCOMPARE(FileBytes(dir.filePath(written + QStringLiteral(".png"))),
                         Bytes(ravix::EncodeRgbPng(256, 200, graph.data())));
            } else {
                // The frame on screen is not the histogram's here, so only the table's header and
                // the PNG signature are checked. The exact content is tested in
                // exportHistogramWritesCsvAndGraph.
                QVERIFY(csv.startsWith("level,count\n"));
                QVERIFY(FileBytes(dir.filePath(written + QStringLiteral(".png"))).startsWith("\x89PNG"));
            }
        }
    }

    // The dialog itself shows the files under the name field as it is typed.
    void saveDialogNamesEveryFile_data() {
        QTest::addColumn<QString>("filter");
        // An empty type leaves the dialog's own first choice in place.
        QTest::addColumn<QString>("type");  // the filter entry chosen
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("export csv") << ravix::gui::kExportFilter << "" << "ovw.csv" << "Writes ovw.csv and ovw.png";
        QTest::newRow("export png") << ravix::gui::kExportFilter << "" << "hx.png" << "Writes hx.csv and hx.png";
        QTest::newRow("picture, type added") << ravix::gui::kSavePictureFilter << "TIFF picture (*.tif)" << "p"
                                             << "Writes p.tif";
        QTest::newRow("picture, extension kept") << ravix::gui::kSavePictureFilter << "TIFF picture (*.tif)"
                                                 << "p.pgm" << "Writes p.pgm";
    }

    void saveDialogNamesEveryFile() {
        QFETCH(QString, filter);
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        ravix::gui::QtUiSeams seams;
        seams.StartIn(dir.path());
        // The filter decides which naming rule is handed to the dialog.
        const bool picture = filter == QLatin1String(ravix::gui::kSavePictureFilter);
        // Given the typed name and the chosen pattern, returns the files that would be written:
        // one for a picture, two for an export.
        const ravix::gui::FilesWritten filesFor = [picture](const QString& name, const QString& pattern) {
            return picture ? QStringList{ravix::gui::SavePicturePath(name, pattern)} : ravix::gui::ExportFiles(name);
        };
        QString label, nameFilters;
        // Armed before SaveFiles, which does not return while its dialog is open. If no dialog is
        // found, the label stays empty and the comparison at the end fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            nameFilters = dialog->nameFilters().join(QStringLiteral(";;"));
            // The type is selected before the name is typed, so the label has to take both into
            // account.
            if (!type.isEmpty()) dialog->selectNameFilter(type);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The label is read straight after this, so it must be updated as the text changes and
            // not at some later time.
            if (edit) edit->setText(typed);
            if (auto* l = dialog->findChild<QLabel*>(QString::fromLatin1(ravix::gui::kFilesWrittenLabel)))
                label = l->text();
            // Rejecting ends the dialog without a file, which is why SaveFiles must return an
            // empty result.
            dialog->reject();
        });
        QString pattern;
        QVERIFY(seams.SaveFiles(nullptr, filter, filesFor, &pattern).isEmpty());
        // The dialog's types must be the given filter string turned into Qt's form, in the same
        // order.
        QCOMPARE(nameFilters, ravix::gui::QtNameFilters(filter));
        QCOMPARE(label, shown);
    }

    // A name the type completes is asked about like any other.
    void savePictureAsksBeforeReplacingTheCompletedName() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("p.tif")), "old"));
        // Typed without an extension. The file that exists is p.tif, a name known only after the
        // type has been added.
        wb.seams.filesToSave << dir.filePath(QStringLiteral("p"));
        wb.seams.chosenPattern = QStringLiteral("*.tif");
        // No to the replace question. The dialog then returns to an empty queue and counts as
        // cancelled, so the old file stays.
        wb.seams.replaceAnswers = {false};
        wb.main.Controls().savePictureAsItem->trigger();
        QCOMPARE(wb.seams.filesShown, QStringList{QStringLiteral("Writes p.tif")});
        QCOMPARE(wb.seams.questions, QStringList{QStringLiteral("p.tif already exists.\nDo you want to replace it?")});
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("p.tif"))), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.tif")});
    }

    // Raw levels have no size: offered, and written, for 320 x 200 only.
    void rawOnlyForItsOwnSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("existing");  // a file of the typed name is there
        QTest::addColumn<QString>("written");
        QTest::newRow("320 x 200 raw") << 320 << 200 << "p.raw" << "" << false << "p.raw";
        QTest::newRow("320 x 200 raw chosen") << 320 << 200 << "p" << "*.raw" << false << "p.raw";
        // For other sizes .raw is not taken as a picture extension. It stays in the name and the
        // default .png is added after it.
        QTest::newRow("4000 x 3000 raw typed") << 4000 << 3000 << "p.raw" << "" << false << "p.raw.png";
        // The same with a type chosen: p.raw gets the ending .pgm.
        QTest::newRow("640 x 480 raw typed") << 640 << 480 << "p.raw" << "*.pgm" << false << "p.raw.pgm";
        // The raw type itself is not accepted for this size, so the name falls back to .png.
        QTest::newRow("640 x 480 raw chosen") << 640 << 480 << "p" << "*.raw" << false << "p.png";
        // The file named p.raw is already there and must stay untouched, since the save goes to
        // p.raw.png.
        QTest::newRow("640 x 480 raw there") << 640 << 480 << "p.raw" << "" << true << "p.raw.png";
    }

    void rawOnlyForItsOwnSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(bool, existing);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.pgm"));
        // The source is a PGM because that format stores its width and height, so any size can be
        // opened.
        QVERIFY(WriteFile(source, Bytes(ravix::EncodePicture(Ramp(width, height), ravix::PictureKind::Pgm))));
        if (existing) QVERIFY(WriteFile(dir.filePath(typed), "old"));
        Workbench wb;
        wb.Show();
        QVERIFY(wb.main.OpenPictureFile(source));
        wb.seams.filesToSave << dir.filePath(typed);
        wb.seams.chosenPattern = chosen;
        wb.main.Controls().savePictureAsItem->trigger();
        const bool raw = width == 320 && height == 200;
        // The raw type must be offered for 320 x 200 and must be absent for every other size.
        QCOMPARE(wb.seams.saveFilters.value(0).contains(QStringLiteral("Raw levels|*.raw")), raw);
        QVERIFY(wb.seams.errorBoxes.isEmpty());
        QVERIFY(QFile::exists(dir.filePath(written)));
        const ravix::PictureLoad back = ravix::ReadPictureFile(QFile::encodeName(dir.filePath(written)).toStdString());
        // Every format written here is lossless, so the picture must equal the ramp it was made
        // from, size included.
        QVERIFY(back.picture == Ramp(width, height));
        if (existing) QCOMPARE(FileBytes(dir.filePath(typed)), QByteArray("old"));
    }

    // Ctrl+S writes to the file last saved; Ctrl+Shift+S always asks.
    void saveGoesToTheLastSavedFile() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Run(wb, QStringLiteral("Lighten"), 1);
        QVERIFY(wb.main.HasUnsavedChanges());
        // Reads the file afresh on every call, so the comparisons see what is on disk at that
        // moment.
        auto readBack = [&](const char* name) {
            return ravix::ReadPictureFile(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).toStdString())
                .picture;
        };
        wb.seams.filesToSave << dir.filePath(QStringLiteral("a.pgm"));
        Key(wb, QKeySequence(QStringLiteral("Ctrl+S")));  // never saved: asks
        // The seams record one filter string for each save dialog, so this size is the number of
        // dialogs so far.
        QCOMPARE(wb.seams.saveFilters.size(), 1);
        QVERIFY(!wb.main.HasUnsavedChanges());
        Run(wb, QStringLiteral("Darken"), 2);
        QVERIFY(wb.main.HasUnsavedChanges());
        // No name is queued. The save must reuse a.pgm, and the dialog count must stay at 1.
        Key(wb, QKeySequence(QStringLiteral("Ctrl+S")));  // no dialog
        QCOMPARE(wb.seams.saveFilters.size(), 1);
        QVERIFY(readBack("a.pgm") == wb.ws->CurrentPicture);
        QVERIFY(!wb.main.HasUnsavedChanges());

        wb.seams.filesToSave << dir.filePath(QStringLiteral("b.tif"));
        // Asks although a.pgm is known, and makes b.tif the file that later saves go to.
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(wb.seams.saveFilters.size(), 2);
        Run(wb, QStringLiteral("Normal Blur"), 1);
        // The content of a.pgm before the next save, to show that only b.tif is written from now
        // on.
        const ravix::Picture inA = readBack("a.pgm");
        Key(wb, QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(wb.seams.saveFilters.size(), 2);
        QVERIFY(readBack("b.tif") == wb.ws->CurrentPicture);
        QVERIFY(readBack("a.pgm") == inA);
        // Writing again to the file last saved must not raise the replace question.
        QVERIFY(wb.seams.questions.isEmpty());

        // Another picture has no file saved yet.
        Load(wb, SamplePath("TEXTURE.VGA"));
        Run(wb, QStringLiteral("Lighten"), 1);
        Key(wb, QKeySequence(QStringLiteral("Ctrl+S")));
        // The load forgot b.tif, so Ctrl+S asks again. With no name queued it is cancelled, and
        // the changes must still count as unsaved.
        QCOMPARE(wb.seams.saveFilters.size(), 3);  // asked, and cancelled
        QVERIFY(wb.main.HasUnsavedChanges());
    }

    void savePathFollowsTypeOrExtension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // The extension is recognised in capitals and kept as typed, although another type is
        // chosen.
        QTest::newRow("extension kept") << "a/b.TIFF" << "*.png" << "a/b.TIFF";
        QTest::newRow("type added") << "a/b" << "*.webp" << "a/b.webp";
        // An ending that is not a picture type counts as part of the name, so .jpg is added to it.
        QTest::newRow("unknown extension") << "a/b.v1" << "*.jpg" << "a/b.v1.jpg";
        QTest::newRow("png default") << "a/b" << "" << "a/b.png";
        QTest::newRow("existing device kept") << "/dev/full" << "*.tif" << "/dev/full";
    }

    void savePathFollowsTypeOrExtension() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(ravix::gui::SavePicturePath(typed, chosen), path);
    }

    // ---- zoom ----

    void zoomMapping_data() {
        // `cursor` is a point in the view and `pixel` the picture pixel that must lie under it
        // both before and after zooming.
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("cursor");
        QTest::addColumn<QPoint>("pixel");
        // 320 x 200 in a 640 x 400 view: fitted at 2x, (0,0) at the corner.
        QTest::newRow("fit") << 1.0 << QPointF(25, 9) << QPoint(12, 4);
        // At the fitted 2x, view point (25, 9) is picture position (12.5, 4.5), so pixel (12, 4).
        // At 4x the left offset becomes 25 - 12.5 * 4 = -25, which leaves the same pixel there.
        QTest::newRow("4x about a point") << 2.0 << QPointF(25, 9) << QPoint(12, 4);
        // 2 * 100 would be 200, so the scale stops at 32. The pixel must hold at that limit too,
        // so the offset has to follow the limited scale and not the one asked for.
        QTest::newRow("32x at most") << 100.0 << QPointF(301, 199) << QPoint(150, 99);
        // 2 * 0.01 is limited to a scale of 1. The cursor is on the last view pixel, 639 / 2 =
        // 319.5, which is column 319.
        QTest::newRow("out to the fit") << 0.01 << QPointF(639, 399) << QPoint(319, 199);
    }

    void zoomMapping() {
        QFETCH(double, factor);
        QFETCH(QPointF, cursor);
        QFETCH(QPoint, pixel);
        ZoomMapping m;
        m.pictureWidth = 320, m.pictureHeight = 200, m.viewWidth = 640, m.viewHeight = 400;
        // Both directions give the same factor here: 640 / 320 and 400 / 200 are 2.
        m.Fit();
        QCOMPARE(m.scale, 2.0);
        m.ZoomAbout(cursor, factor);
        QCOMPARE(m.scale, std::clamp(2.0 * factor, 1.0, 32.0));
        // Zooming about the cursor keeps the pixel under it.
        QCOMPARE(m.PixelAt(cursor), std::optional<QPoint>(pixel));
        // A point one unit left of and above the picture's corner lies outside, so there is no
        // pixel to name.
        QCOMPARE(m.PixelAt(QPointF(-1, -1) + QPointF(m.offsetX, m.offsetY)), std::optional<QPoint>());
    }

    void zoomOneToOneAndPan() {
        ZoomMapping m;
        m.pictureWidth = 320, m.pictureHeight = 200, m.viewWidth = 400, m.viewHeight = 300;
        // At scale 1 the picture is centred: (400 - 320) / 2 = 40 on the left and (300 - 200) / 2
        // = 50 at the top.
        m.OneToOne();
        QCOMPARE(m.PixelAt(QPointF(40, 50)), std::optional<QPoint>(QPoint(0, 0)));
        QCOMPARE(m.PixelAt(QPointF(359.5, 249.5)), std::optional<QPoint>(QPoint(319, 199)));
        // The far edge does not belong to the picture: 40 + 320 = 360 is already past column 319.
        QCOMPARE(m.PixelAt(QPointF(360, 250)), std::optional<QPoint>());
        // The offset goes from (40, 50) to (30, 55), so view point (40, 55) now shows pixel (10,
        // 0).
        m.Pan(QPointF(-10, 5));
        QCOMPARE(m.PixelAt(QPointF(40, 55)), std::optional<QPoint>(QPoint(10, 0)));
    }

    void zoomStatusText() {
        // Fixes the exact wording, spaces included. The test of the zoom window below builds its
        // expected text with the same function and could not notice a change in it.
        QCOMPARE(ravix::gui::ZoomStatusText(12, 34, 200), QStringLiteral("x 12  y 34  level 200"));
    }

    void zoomWindowFollowsRunsAndUndo() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        QVERIFY(!wb.main.zoomWindow());
        wb.main.Controls().skinImage->setFocus();  // Space is the view's
        Key(wb, QKeySequence(Qt::Key_Space));
        ZoomWindow* zoom = wb.main.zoomWindow();
        QVERIFY(zoom);
        QVERIFY(zoom->isVisible());
        auto levelsMatch = [&] {
            const ravix::Picture& p = wb.ws->CurrentPicture;
            for (int y = 0; y < p.height(); y += 7)
                for (int x = 0; x < p.width(); x += 5)
                    if (zoom->LevelAt(x, y) != p.at(x, y)) return false;
            return true;
        };
        QVERIFY(levelsMatch());
        const int before = zoom->PicturesTaken();
        Run(wb, QStringLiteral("Lighten"), 3);
        // The newest of the worker's pictures whenever the window takes its
        // frames (at least the final render's), and the step recorded after.
        QVERIFY(zoom->PicturesTaken() >= before + 2);
        QVERIFY(levelsMatch());
        Key(wb, QKeySequence(QStringLiteral("Ctrl+Z")));
        QVERIFY(levelsMatch());

        // The status line names the pixel under the cursor.
        zoom->resize(700, 500);
        zoom->ShowFit();
        QApplication::processEvents();
        const ZoomMapping& m = zoom->Mapping();
        const QPoint at(int(m.offsetX + 12.5 * m.scale), int(m.offsetY + 34.5 * m.scale));
        QTest::mouseMove(zoom->Canvas(), at);
        QTRY_COMPARE(zoom->Status()->text(),
                     ravix::gui::ZoomStatusText(12, 34, wb.ws->CurrentPicture.at(12, 34)));

        // The popup entry shows the same window again.
        zoom->hide();
        wb.main.Controls().zoomItem->trigger();
        QVERIFY(zoom->isVisible());
        QCOMPARE(wb.main.zoomWindow(), zoom);
    }

    void spaceStillPressesAFocusedButton() {
        Workbench wb;
        wb.Show();
        wb.main.activateWindow();
        wb.main.Controls().clearScriptButton->setFocus();
        QSignalSpy pressed(wb.main.Controls().clearScriptButton, &QPushButton::clicked);
        QTest::keyClick(wb.main.Controls().clearScriptButton, Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(!wb.main.zoomWindow());
    }

    // ---- settings ----

    void settingsRoundTrip() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.conf"));
        {
            ravix::gui::Settings s(file);
            // With no file yet, the budget is the default, 2 to the power of 30 bytes or 1 GiB.
            QCOMPARE(s.undoBudget(), qint64{1} << 30);
            QVERIFY(s.pictureFolder().isEmpty());
            s.setPictureFolder(QStringLiteral("/p"));
            s.setScriptFolder(QStringLiteral("/s"));
            s.setSaveFolder(QStringLiteral("/o"));
            s.setUndoBudget(12345);
            // The length is given because the bytes are binary data and not text.
            s.setZoomGeometry(QByteArray("\x01\x02", 2));
            // sync() reports whether the file could be written, which the setters do not.
            QVERIFY(s.sync());
        }
        ravix::gui::Settings s(file);
        QCOMPARE(s.pictureFolder(), QStringLiteral("/p"));
        QCOMPARE(s.scriptFolder(), QStringLiteral("/s"));
        QCOMPARE(s.saveFolder(), QStringLiteral("/o"));
        QCOMPARE(s.undoBudget(), qint64{12345});
        QCOMPARE(s.zoomGeometry(), QByteArray("\x01\x02", 2));
    }

    void brokenSettingsFallBackToDefaults() {
        QTemporaryDir dir;
        const QString garbage = dir.filePath(QStringLiteral("garbage.conf"));
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray junk("[undo]\nbudgetBytes=lots\n[folders\n\x00\xff\xfe=\n");
        // 37 is odd, so i * 37 takes each of the 256 byte values once, control characters and
        // invalid UTF-8 included.
        for (int i = 0; i < 256; ++i) junk.append(char(i * 37));
        f.write(junk);
        f.close();
        ravix::gui::Settings broken(garbage);
        // "lots" is no number, so the default is used.
        QCOMPARE(broken.undoBudget(), qint64{1} << 30);
        QVERIFY(broken.zoomGeometry().isEmpty());

        // A folder that cannot be made: a regular file stands in its way.
        ravix::gui::Settings unwritable(garbage + QStringLiteral("/Ravix/Ravix.conf"));
        QCOMPARE(unwritable.undoBudget(), qint64{1} << 30);
        unwritable.setUndoBudget(5);
        // The setter accepts the value; only sync() tells that it could not be stored.
        QVERIFY(!unwritable.sync());
        // This test creates no window itself, so any top-level widget would be a message about the
        // bad file.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);  // no message box
    }

    void settingsLiveInTheUsersConfigFolder() {
        ravix::gui::Settings s;
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // The test relies on its environment naming a config folder. Without one the path below
        // would have nothing to be compared with.
        QVERIFY(!config.isEmpty());
        QCOMPARE(s.fileName(), QDir(config).filePath(QStringLiteral("Ravix/Ravix.ini")));
    }

    void dialogsStartInTheRememberedFolders() {
        QTemporaryDir dir;
        Workbench wb;
        // Set before the dialog is asked for, to a folder other than the picture's, so that the
        // start folder and the one remembered afterwards can be told apart.
        wb.main.AppSettings().setPictureFolder(dir.path());
        wb.seams.filesToOpen << SamplePath("PORTRAIT.VGA");
        wb.main.Controls().loadButton->click();
        QCOMPARE(wb.seams.startFolders.value(0), dir.path());
        // After a load the folder of the opened picture takes the place of the one the dialog
        // started in.
        QCOMPARE(wb.main.AppSettings().pictureFolder(), QFileInfo(SamplePath("PORTRAIT.VGA")).absolutePath());
    }
};

QTEST_MAIN(WorkbenchTest)
#include "test_workbench.moc"
