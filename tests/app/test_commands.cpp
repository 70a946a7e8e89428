// The commands of the main window: loading, resetting, running filters and
// scripts behind the progress dialog, the line tool on the skin.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstring>

#include "app/forms_common.h"
#include "app/history_view.h"
#include "app/gui_test_util.h"
#include "core/workbench/runner.h"
#include "core/engine/script.h"
#include "core/files/loader.h"

namespace {

// Gives the rows top to bottom, so one comparison covers number, order and text of the lines.
QStringList Items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// True if the file took all the bytes. f closes as it goes out of scope, so the caller can open
// the finished file right away.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes a deep copy, so a snapshot made before a run keeps its levels while the workspace picture
// changes.
QByteArray Picture(const ravix::Picture& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

// Lighten raises levels 1..254 by one per pass and leaves 0 and 255 alone.
QByteArray LightenedBy(const QByteArray& picture, int passes) {
    QByteArray out = picture;
    for (char& c : out) {
        // char may be signed, so level 200 could read as -56 without this cast.
        const int v = static_cast<unsigned char>(c);
        // Adding all passes at once equals adding them one by one, since a level stays at 255 once
        // there: 254 after 3 passes gives min(257, 255) = 255.
        if (v != 0) c = static_cast<char>(std::min(v + passes, 255));
    }
    return out;
}

// Counts the frames of the worker's renders; while held, the worker waits
// after its first pass until the test lets it go, so the window acts during
// the run however fast the passes and however busy the machine.
struct CountingSurface : ravix::ViewSurface {
    ravix::ViewSurface* inner = nullptr;
    std::atomic<int> pictures{0};
    std::mutex m;
    std::condition_variable cv;
    bool held = true;
    std::atomic<bool> waiting{false};
    void PresentPictureView() override { inner->PresentPictureView(); }
    void PresentGraphView() override { inner->PresentGraphView(); }
    // The worker's renders come here, with no lock held.
    void FramesReady() override {
        ++pictures;
        inner->FramesReady();
        std::unique_lock<std::mutex> lock(m);
        waiting = held;
        cv.wait(lock, [this] { return !held; });
        waiting = false;
    }
    bool FrameWanted() override { return inner->FrameWanted(); }
    void Release() {
        std::lock_guard<std::mutex> lock(m);
        held = false;
        cv.notify_all();
    }
};

// Queues the answer first, because the click asks the fake open dialog at once and an empty queue
// means cancel.
void Load(Workbench& wb, const QString& path) {
    wb.seams.filesToOpen << path;
    wb.main.Controls().loadButton->click();
}

// Replaces the box's text by keystrokes, as the user would.
void TypeInto(QWidget* box, const QString& text) {
    // Selecting all and deleting comes first, or the keys would be added to the old number. Empty
    // text leaves the box empty, which one of the repeat count cases needs.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

private slots:
    // QtTest runs this once before the tests. If a check fails here, the tests are not run.
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR)));
    }

    void loadFileShowsThePicture() {
        Workbench wb;
        wb.Show();
        // A history line and a visible brightness run are set up first, so that their absence
        // after the load proves the load removed them.
        wb.ws->History.Append("Blur x 1");
        wb.ws->BrightnessRunShown = true;
        wb.main.UpdateRunLabel();
        QVERIFY(wb.main.Controls().runLabel->isVisible());

        Load(wb, SamplePath("PORTRAIT.VGA"));
        QCOMPARE(wb.seams.openFilters, QStringList{QString::fromUtf8(ravix::kGfxFilter)});
        QVERIFY(wb.seams.messages.isEmpty());
        QVERIFY(wb.ws->PictureLoaded);
        // A .VGA file holds bare levels without a header, so its bytes can be compared directly
        // with both pictures.
        const QByteArray file = FileBytes(SamplePath("PORTRAIT.VGA"));
        QCOMPARE(Picture(wb.ws->LoadedPicture), file);
        QCOMPARE(Picture(wb.ws->CurrentPicture), file);
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        QVERIFY(!wb.main.Controls().runLabel->isVisible());
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), SamplePath("PORTRAIT.VGA"));  // short enough to stay whole
        // The picture view shows the picture through the palette.
        for (int i : {0, 12345, 63999})
            QCOMPARE(wb.ws->DisplayFrame[i], wb.ws->GreyLut[static_cast<unsigned char>(file[i])]);
    }

    // No path is queued, so the fake dialog returns an empty name as a cancelled one does. Run
    // label, history and name box must all stay as they were.
    void cancelledLoadChangesNothing() {
        Workbench wb;
        wb.Show();
        wb.ws->BrightnessRunShown = true;
        wb.main.UpdateRunLabel();
        wb.ws->History.Append("Blur x 1");
        wb.main.Controls().loadButton->click();  // no answer: cancelled
        QVERIFY(wb.main.Controls().runLabel->isVisible());
        QCOMPARE(wb.main.Controls().historyList->count(), 1);
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), QStringLiteral("No file loaded..."));
    }

    void loadFailuresShowMessageThenReset_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");  // -1: no such file
        QTest::addColumn<QString>("message");
        // Both short files miss the limit by a single byte: 63999 against 320*200 = 64000, and
        // 76813 against 320*240+14 = 76814.
        QTest::newRow("raw too small") << "SHORT.VGA" << 63999
                                       << "Fehler: Incorrect file size\nFile too small\n\nSize supported : "
                                          "320*200 >= 64000 bytes";
        QTest::newRow("ppm too small") << "SHORT.PPM" << 76813
                                       << "Fehler: Incorrect file size\nFile too small\n\nSize supported : "
                                          "320*240+14 >= 76814 bytes";
        QTest::newRow("missing") << "MISSING.VGA" << -1 << "Warnung: Error occured - open";
    }

    // A good picture is loaded first and then altered, so the test can tell whether the failed
    // load went back to it.
    void loadFailuresShowMessageThenReset() {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(QString, message);
        const QString path = tmp_.filePath(file);
        // Size -1 writes nothing, so the open itself fails.
        if (size >= 0) QVERIFY(WriteFile(path, QByteArray(size, '\x07')));
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        const QByteArray loaded = Picture(wb.ws->LoadedPicture);
        // Makes the current picture differ from the loaded one. Otherwise the comparison after the
        // failure would pass without a reset.
        wb.ws->CurrentPicture.fill(9);
        wb.ws->History.Append("Blur x 1");

        Load(wb, path);
        QCOMPARE(wb.seams.messages, QStringList{message + QStringLiteral("\n") + path});  // names the file
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), path);  // names the file that failed
        QCOMPARE(wb.ws->PictureLoaded, size >= 0);   // only a failed open clears it
        // The picture from the earlier, successful load is back, so a failed load must not have
        // touched LoadedPicture.
        QCOMPARE(Picture(wb.ws->CurrentPicture), loaded);
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
    }

    void longPathIsShortenedAtFolders() {
        // With their slashes, the three folders (3 x 11) and /PICTURE.VGA (12) come to exactly 45
        // characters. The label therefore has to drop the temporary folder and may keep all the
        // rest; the dots in front are not counted.
        const QString dirs = QStringLiteral("aaaaaaaaaa/bbbbbbbbbb/cccccccccc");
        QVERIFY(QDir(tmp_.path()).mkpath(dirs));
        const QString path = tmp_.filePath(dirs + QStringLiteral("/PICTURE.VGA"));
        QVERIFY(WriteFile(path, QByteArray(64000, '\x01')));
        // Guards the test itself: a path short enough to be shown whole would prove nothing.
        QVERIFY(path.size() > 45 + 1);
        Workbench wb;
        Load(wb, path);
        // Folders are dropped from the front until at most 45 characters are left.
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), QStringLiteral(".../aaaaaaaaaa/bbbbbbbbbb/cccccccccc/PICTURE.VGA"));
    }

    void resetRestoresPictureAndEmptiesHistory() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("SHAPES.VGA"));
        // Level 200 everywhere stands for the work of earlier filters, which the reset has to
        // undo.
        wb.ws->CurrentPicture.fill(200);
        wb.ws->History.Append("Blur x 1");
        wb.ws->BrightnessRunShown = true;
        wb.main.UpdateRunLabel();
        wb.main.Controls().resetButton->click();
        QCOMPARE(Picture(wb.ws->CurrentPicture), FileBytes(SamplePath("SHAPES.VGA")));
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        QVERIFY(!wb.ws->BrightnessRunShown);
        QVERIFY(!wb.main.Controls().runLabel->isVisible());
    }

    // Follows one run from the click in the tree to picture, history, progress bar, run label and
    // histogram.
    void useFilterRunsTheSelectedFilterNTimes() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        const QByteArray loaded = Picture(wb.ws->LoadedPicture);
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        // The node carries the filter's catalogue index as its tag, and 5 is Lighten.
        QCOMPARE(wb.main.SelectedFilterIndex(), 5);
        wb.main.Controls().repeatCount->setValue(3);
        wb.ws->BrightnessRunShown = true;
        wb.main.UpdateRunLabel();

        wb.main.Controls().useFilterButton->click();  // returns when the progress dialog has closed
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QVERIFY(wb.main.isEnabled());
        QVERIFY(!wb.progress.isVisible());
        QCOMPARE(Items(wb.main.Controls().historyList), QStringList{QStringLiteral("Lighten x 3")});
        // The bar counts from 0, so 3 passes end at 2.
        QCOMPARE(wb.progress.progressBar->maximum(), 2);
        // Retried, because the last step of the bar may arrive through the event loop after the
        // run counts as ended.
        QTRY_COMPARE(wb.progress.progressBar->value(), 2);
        QVERIFY(!wb.main.Controls().runLabel->isVisible());
        const QByteArray expected = LightenedBy(loaded, 3);
        QCOMPARE(Picture(wb.ws->CurrentPicture), expected);
        // The histogram is that of the result.
        const int level = static_cast<unsigned char>(expected[32000]);
        // Checks one bar of the histogram: the level found at pixel 32000 must be counted as often
        // as it occurs in the expected picture.
        QCOMPARE(wb.ws->HistogramCounts[level], int(expected.count(static_cast<char>(level))));
    }

    // Covers the two reasons for a click to do nothing: a filter but no picture, then a picture
    // but a category node instead of a filter.
    void useFilterNeedsPictureAndFilterNode() {
        Workbench wb;
        wb.Show();
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        wb.main.Controls().useFilterButton->click();  // no picture yet
        QCOMPARE(wb.main.Controls().historyList->count(), 0);

        Load(wb, SamplePath("PORTRAIT.VGA"));
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Sonstiges"));
        // -1 marks a node without a filter, so the button has no index to run.
        QCOMPARE(wb.main.SelectedFilterIndex(), -1);
        wb.main.Controls().useFilterButton->click();
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        QCOMPARE(Picture(wb.ws->CurrentPicture), Picture(wb.ws->LoadedPicture));
        QVERIFY(!wb.main.CalculationRunning());
    }

    void treeClickSetsRepeatCountToOne() {
        Workbench wb;
        wb.Show();
        // A value other than 1 is set before each click, as the reset to 1 could not be seen
        // otherwise.
        wb.main.Controls().repeatCount->setValue(7);
        // A category node resets the count just as a filter node does.
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Smoothing"));
        QCOMPARE(wb.main.Controls().repeatCount->value(), 1);
        wb.main.Controls().repeatCount->setValue(7);
        QWidget* viewport = wb.main.Controls().filterTree->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));  // beside the nodes
        QCOMPARE(wb.main.Controls().repeatCount->value(), 1);
    }

    // The count is held to 1 to 1000: 0 and -5 go up to 1, 2000 and 5000 down to 1000. Text
    // without a number counts as 1, and blanks around a number are dropped.
    void repeatCountFollowsTheTypedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("2000") << "2000" << 1000;
        QTest::newRow("5000") << "5000" << 1000;
        QTest::newRow("-5") << "-5" << 1;
        QTest::newRow("abc") << "abc" << 1;
        QTest::newRow("1000") << "1000" << 1000;
        QTest::newRow("7 with blanks") << " 7 " << 7;
    }

    // A run of 3 first, so a count left over from it would show.
    void repeatCountFollowsTheTypedText() {
        QFETCH(QString, typed);
        QFETCH(int, count);
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        const QByteArray loaded = Picture(wb.ws->LoadedPicture);
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        QSpinBox* box = wb.main.Controls().repeatCount;
        // The first round always types 3 and the second the text under test, so the picture ends
        // up with 3 + count passes.
        for (const QString& text : {QStringLiteral("3"), typed}) {
            // The progress dialog took the activation; the user comes back.
            wb.main.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&wb.main));
            box->setFocus();
            // Keystrokes sent to a box without the focus might not be taken, so this is settled
            // before typing.
            QVERIFY(box->hasFocus());
            TypeInto(box, text);
            QCOMPARE(box->text(), text);  // every keystroke taken as typed
            // A real mouse click is used because it moves the focus, whereas click() on the button
            // would leave it in the box.
            QTest::mouseClick(wb.main.Controls().useFilterButton, Qt::LeftButton);  // the focus leaves the box
            QTRY_VERIFY(!wb.main.CalculationRunning());
        }
        QCOMPARE(Items(wb.main.Controls().historyList),
                 (QStringList{QStringLiteral("Lighten x 3"), QStringLiteral("Lighten x %1").arg(count)}));
        // The box must now show the number that was run, so "abc" has turned into 1 and "2000"
        // into 1000.
        QCOMPARE(box->text(), QString::number(count));
        QCOMPARE(box->value(), count);
        QCOMPARE(wb.progress.progressBar->maximum(), count - 1);
        // For a count of 1000 that makes 1003 passes, which take each level but 0 to 255.
        QCOMPARE(Picture(wb.ws->CurrentPicture), LightenedBy(loaded, 3 + count));
    }

    void historyLinesShowTheirCount_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("beside a vertical scroll bar") << 12;
    }

    void historyLinesShowTheirCount() {
        QFETCH(int, lines);
        Workbench wb;
        wb.Show();
        QListWidget* hist = wb.main.Controls().historyList;
        const unsigned filters[] = {33, 0, 38, 5};  // Marr-Hildreth, Blur, Hurst Operator, Lighten
        for (int i = 0; i < lines; ++i) wb.main.AddHistoryEntry(filters[i % 4], i % 2 ? 3 : 1000);
        QApplication::processEvents();  // the list lays its rows out
        QCOMPARE(hist->geometry(), QRect(248, 360, 100, 105));
        QCOMPARE(hist->verticalScrollBar()->isVisible(), lines > 8);
        QVERIFY(!hist->horizontalScrollBar()->isVisible());
        QCOMPARE(hist->horizontalScrollBar()->maximum(), 0);  // nothing lies out of sight sideways

        auto* delegate = dynamic_cast<ravix::gui::HistoryLineDelegate*>(hist->itemDelegate());
        QVERIFY(delegate);
        const QFontMetrics fm(hist->font());
        const int margin = hist->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, hist) + 1;
        const int room = hist->viewport()->width() - 2 * margin;
        QVERIFY(fm.horizontalAdvance(QStringLiteral("Marr-Hildreth x 1000")) > room);  // the case at stake
        for (int i = 0; i < lines; ++i) {
            const QString full = hist->item(i)->text();
            QCOMPARE(full, QString::fromStdString(ravix::HistoryEntryText(filters[i % 4], i % 2 ? 3 : 1000)));
            QCOMPARE(hist->item(i)->data(Qt::ToolTipRole).toString(), full);
            QCOMPARE(hist->visualItemRect(hist->item(i)).width(), hist->viewport()->width());
            const QString shown = delegate->ShownText(hist->model()->index(i, 0));
            QVERIFY2(fm.horizontalAdvance(shown) <= room, qPrintable(shown));
            const QString count = full.mid(full.lastIndexOf(QStringLiteral(" x ")));
            QVERIFY2(shown.endsWith(count), qPrintable(shown));
            if (fm.horizontalAdvance(full) <= room)
                QCOMPARE(shown, full);
            else
                QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));  // the name shortened in its middle
        }
    }

    void fitHistoryLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("count");
        QTest::newRow("fits") << "Blur x 3" << 200 << " x 3";
        QTest::newRow("name shortened") << "Marr-Hildreth x 1000" << 70 << " x 1000";
        // One pixel can't hold even the count, which makes this the case where the text may be
        // wider than the room.
        QTest::newRow("only the count") << "Marr-Hildreth x 1000" << 1 << " x 1000";
    }

    // Three outcomes are allowed: the whole line if it fits, a shortened one within the width if
    // at least the count fits, and otherwise the bare count.
    void fitHistoryLine() {
        QFETCH(QString, line);
        QFETCH(int, width);
        QFETCH(QString, count);
        const QFontMetrics fm(ravix::gui::FormFont());
        const QString shown = ravix::gui::FitHistoryLine(line, fm, width);
        QVERIFY2(shown.endsWith(count), qPrintable(shown));
        if (fm.horizontalAdvance(line) <= width) QCOMPARE(shown, line);
        else if (fm.horizontalAdvance(count) <= width) QVERIFY(fm.horizontalAdvance(shown) <= width);
        else QCOMPARE(shown, count);  // nothing of the name is left, the count still whole
    }

    void abortStopsTheRunAndKeepsTheHistoryLine() {
        CountingSurface counter;
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("TEXTURE.VGA"));
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Marr-Hildreth"));
        wb.main.Controls().repeatCount->setValue(1000);
        const std::vector<ravix::Rgb555> graphBefore(std::begin(wb.ws->GraphFrame), std::end(wb.ws->GraphFrame));
        {
            std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
            counter.inner = wb.ws->ViewDC;
            wb.ws->ViewDC = &counter;
        }
        bool dialogWasShown = false;
        bool heldAfterAPass = false;
        QTimer::singleShot(0, &wb.progress, [&] {
            dialogWasShown = wb.progress.isVisible();
            heldAfterAPass = QTest::qWaitFor([&] { return counter.waiting.load(); });
            wb.progress.abortButton->click();
            counter.Release();
        });
        wb.main.Controls().useFilterButton->click();
        QVERIFY(dialogWasShown);
        QCOMPARE(wb.progress.result(), ProgressDialog::kAbortResult);
        QVERIFY(wb.ws->AbortRequested);
        QVERIFY(!wb.progress.isVisible());
        // Until the worker has ended its pass, the window takes no commands.
        if (wb.main.CalculationRunning()) QVERIFY(!wb.main.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!wb.main.CalculationRunning(), 50000);
        QVERIFY(wb.main.isEnabled());
        // The line names the passes that ran.
        const long long done = wb.ws->PassesDone;
        QVERIFY(heldAfterAPass);
        QCOMPARE(done, 1LL);  // Abort came after the first pass, before the second
        QCOMPARE(counter.pictures.load(), int(done) + 1);  // each pass and the closing render
        QCOMPARE(Items(wb.main.Controls().historyList),
                 QStringList{QStringLiteral("Marr-Hildreth x %1 of 1000").arg(done)});
        // The closing render draws the histogram of the picture the passes left.
        ravix::PictureView expected;
        expected.BarColour = wb.ws->BarColour;
        ravix::ComputeHistogram(expected, wb.ws->CurrentPicture);
        QVERIFY(std::equal(std::begin(expected.GraphFrame), std::end(expected.GraphFrame), wb.ws->GraphFrame));
        if (done > 0) QVERIFY(!std::equal(graphBefore.begin(), graphBefore.end(), wb.ws->GraphFrame));
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        wb.ws->ViewDC = counter.inner;
    }

    void closingTheProgressDialogCountsAsAbort() {
        Workbench wb;
        wb.ws->AbortRequested = false;
        wb.progress.open();
        QTest::keyClick(&wb.progress, Qt::Key_Escape);
        QVERIFY(wb.ws->AbortRequested);
        QCOMPARE(wb.progress.result(), ProgressDialog::kAbortResult);
        QCOMPARE(wb.progress.windowTitle(), QStringLiteral("Calculation in progress..."));
        QCOMPARE(wb.progress.size(), QSize(352, 85));
        QCOMPARE(wb.progress.abortButton->geometry(), QRect(123, 56, 105, 25));
        QCOMPARE(wb.progress.abortButton->text(), QStringLiteral("&Abort"));
        QCOMPARE(wb.progress.progressBar->geometry(), QRect(8, 32, 337, 16));
    }

    void progressTextShowsWhole_data() {
        // 0 keeps the dialog's own font, and any other value replaces its size.
        QTest::addColumn<int>("pixels");
        QTest::newRow("form font") << 0;
        QTest::newRow("12 px, wider than the dialog") << 12;
    }

    // The text may be shown on one line or wrapped, depending on the font. Either way it must lie
    // inside the dialog and end above the progress bar, and the dialog keeps its size.
    void progressTextShowsWhole() {
        QFETCH(int, pixels);
        Workbench wb;
        if (pixels) {
            QFont font = wb.progress.font();
            font.setPixelSize(pixels);
            wb.progress.setFont(font);
        }
        wb.progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wb.progress));
        QLabel* label = wb.progress.messageLabel;
        const QString text =
            QStringLiteral("Calculation in progress - please wait or click abort to abort calculation.");
        QCOMPARE(label->text(), text);
        QCOMPARE(wb.progress.size(), QSize(352, 85));
        QVERIFY(wb.progress.rect().contains(label->geometry()));
        QVERIFY(label->geometry().bottom() < wb.progress.progressBar->y());
        const QFontMetrics fm(label->font());
        if (label->wordWrap()) {
            // Wrapping is accepted only if the text is wider than the 352 pixels of the dialog
            // less 2. The next check then asks whether the wrapped lines fit the label's height.
            QVERIFY(fm.horizontalAdvance(text) > wb.progress.width() - 2);
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
        } else {
            QVERIFY(fm.horizontalAdvance(text) <= label->width());
            QVERIFY(label->sizeHint().width() <= label->width());
        }
        // Makes sure this row really goes through the wrapped branch. The form font may take
        // either one.
        if (pixels == 12) QVERIFY(label->wordWrap());
        wb.progress.hide();
    }

    void doubleClickAppendsFilterNodesToScript() {
        Workbench wb;
        wb.Show();
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        // A category is double-clicked between two filters, and must leave neither a step nor a
        // gap in the script.
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Smoothing"));
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Laplace"));
        QCOMPARE(Items(wb.main.Controls().scriptList), (QStringList{"Blur", "Laplace"}));  // list names, not tree texts
        QCOMPARE(wb.ws->ScriptLength, 2);
        QCOMPARE(wb.ws->ScriptSteps[0], 0);
        QCOMPARE(wb.ws->ScriptSteps[1], 1);
    }

    void executeScriptRunsEveryStepOnce_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("reset first") << true;
        QTest::newRow("no reset") << false;
    }

    // The script is Lighten twice, run on a picture that differs from the loaded one, so the
    // result tells which of the two it started from.
    void executeScriptRunsEveryStepOnce() {
        QFETCH(bool, reset);
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        const QByteArray loaded = Picture(wb.ws->LoadedPicture);
        for (int i = 0; i < 2; ++i) DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        wb.ws->CurrentPicture = wb.ws->LoadedPicture;
        // Lighten leaves 0 alone but raises 1. A pixel loaded as 0 thus ends at 0 after a reset
        // and at 3 without one, which keeps the two rows apart.
        std::replace(wb.ws->CurrentPicture.begin(), wb.ws->CurrentPicture.end(), std::uint8_t(0), std::uint8_t(1));
        const QByteArray before = Picture(wb.ws->CurrentPicture);
        wb.main.Controls().resetBeforeScript->setChecked(reset);
        // The script has to ignore this count: two steps mean two passes, not eighteen. Afterwards
        // the box is back at 1.
        wb.main.Controls().repeatCount->setValue(9);
        wb.ws->History.Append("Blur x 1");

        wb.main.Controls().runScriptButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(Picture(wb.ws->CurrentPicture), LightenedBy(reset ? loaded : before, 2));
        QCOMPARE(wb.main.Controls().repeatCount->value(), 1);
        // Two steps, counted from 0.
        QCOMPARE(wb.progress.progressBar->maximum(), 1);
        // The reset empties the history; the script run leaves its own line.
        QStringList lines = reset ? QStringList() : QStringList{QStringLiteral("Blur x 1")};
        lines << QStringLiteral("Script (2 steps): Lighten, Lighten");
        QCOMPARE(Items(wb.main.Controls().historyList), lines);
        QVERIFY(wb.main.isEnabled());
    }

    void executeEmptyScriptDoesNothing() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // A picture unlike the loaded one shows that an empty script neither runs a filter nor
        // resets the picture.
        wb.ws->CurrentPicture.fill(3);
        wb.main.Controls().runScriptButton->click();
        QVERIFY(!wb.main.CalculationRunning());
        QVERIFY(std::all_of(wb.ws->CurrentPicture.begin(), wb.ws->CurrentPicture.end(),
                            [](std::uint8_t v) { return v == 3; }));
    }

    void deleteAndClearScriptSteps() {
        Workbench wb;
        wb.Show();
        for (const char* node : {"Normal Blur", "Laplace", "Lighten"})
            DoubleClickTreeItem(wb.main.Controls().filterTree, QString::fromLatin1(node));
        // Makes certain that no step is selected, whatever adding the steps has left behind.
        wb.main.Controls().scriptList->clearSelection();
        wb.main.Controls().deleteStepButton->click();  // nothing selected: nothing happens
        QCOMPARE(wb.main.Controls().scriptList->count(), 3);
        wb.main.Controls().scriptList->setCurrentRow(0);
        wb.main.Controls().deleteStepButton->click();
        QCOMPARE(Items(wb.main.Controls().scriptList), (QStringList{"Laplace", "Lighten"}));
        QCOMPARE(wb.ws->ScriptLength, 2);
        // The steps behind the deleted one move up: 0, 1, 5 becomes 1, 5.
        QCOMPARE(wb.ws->ScriptSteps[0], 1);
        QCOMPARE(wb.ws->ScriptSteps[1], 5);
        // No step is chosen after a delete, so a second press deletes nothing.
        QVERIFY(wb.main.Controls().scriptList->selectedItems().isEmpty());
        QCOMPARE(wb.main.Controls().scriptList->currentRow(), -1);
        QTest::mouseClick(wb.main.Controls().deleteStepButton, Qt::LeftButton);
        QCOMPARE(Items(wb.main.Controls().scriptList), (QStringList{"Laplace", "Lighten"}));
        QCOMPARE(wb.ws->ScriptLength, 2);
        // Clearing has to empty both the list on screen and the length in the workspace, which are
        // kept separately.
        wb.main.Controls().clearScriptButton->click();
        QCOMPARE(wb.main.Controls().scriptList->count(), 0);
        QCOMPARE(wb.ws->ScriptLength, 0);
    }

    // Writes a script through the save dialog, checks the file byte by byte, and reads it back
    // through the open dialog.
    void saveAndLoadScript() {
        Workbench wb;
        wb.Show();
        for (const char* node : {"Normal Blur", "Laplace", "Normal Blur"})
            DoubleClickTreeItem(wb.main.Controls().filterTree, QString::fromLatin1(node));
        const QString path = tmp_.filePath(QStringLiteral("BLB.OMS"));
        wb.seams.filesToSave << path;
        wb.main.Controls().saveScriptButton->click();
        // Little-endian 16-bit words: the count 3, then the filter indices 0, 1, 0. The length 8
        // is given because the data contains zero bytes, which would end a C string.
        QCOMPARE(FileBytes(path), QByteArray("\x03\x00\x00\x00\x01\x00\x00\x00", 8));

        // Empties the list, so that the lines checked below must come from the file.
        wb.main.Controls().clearScriptButton->click();
        wb.seams.filesToOpen << path;
        wb.main.Controls().loadScriptButton->click();
        QCOMPARE(wb.seams.openFilters.last(), QString::fromUtf8(ravix::kScriptFilter));
        QCOMPARE(Items(wb.main.Controls().scriptList), (QStringList{"Blur", "Laplace", "Blur"}));
        QCOMPARE(wb.ws->ScriptLength, 3);
        QVERIFY(wb.seams.errorBoxes.isEmpty());
    }

    // A file that fails part way (after Lighten, after RegionGrow) leaves
    // the script that was there: none of its steps, the old one whole.
    void loadScriptFailures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("truncated") << QByteArray("\x03\x00\x05\x00", 4)
                                   << QStringLiteral("Versuch hinter dem Dateiende zu lesen.")
                                   << QStringList{"Laplace"};
        QTest::newRow("entry 39") << QByteArray("\x02\x00\x25\x00\x27\x00", 6)
                                  << QStringLiteral("Der Index der Liste überschreitet das Maximum (39)")
                                  << QStringList{"Laplace"};
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Datei nicht gefunden.") << QStringList{"Laplace"};
    }

    void loadScriptFailures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QStringList, listed);
        const QString path = tmp_.filePath(QStringLiteral("BAD.OMS"));
        QFile::remove(path);
        if (!bytes.isEmpty()) QVERIFY(WriteFile(path, bytes));
        Workbench wb;
        DoubleClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Laplace"));  // kept by the failed load
        wb.seams.filesToOpen << path;
        wb.main.Controls().loadScriptButton->click();
        QCOMPARE(wb.seams.errorBoxes, QStringList{error + QStringLiteral("\n") + path});
        QCOMPARE(Items(wb.main.Controls().scriptList), listed);
        QCOMPARE(int(wb.ws->ScriptLength), listed.size());  // list and script agree
    }

    // Draws a level line from x 50 to x 150 and takes it back with the right button, watching
    // label, graph and picture view.
    void lineToolDrawsBrightnessRun() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("GRADIENT.VGA"));
        // The graph area shows the histogram until a line is drawn, so this copy serves both to
        // see it replaced and to see it return.
        const std::vector<ravix::Rgb555> histogram(std::begin(wb.ws->GraphFrame), std::end(wb.ws->GraphFrame));
        QWidget* image = wb.main.Controls().skinImage;
        QTest::mousePress(image, Qt::LeftButton, {}, QPoint(50, 60));
        // The drag stops halfway, so the release has to extend the line to its own position.
        DragTo(image, QPoint(100, 60));
        QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(150, 60));
        QVERIFY(wb.ws->BrightnessRunShown);
        QVERIFY(wb.main.Controls().runLabel->isVisible());
        QVERIFY(!std::equal(histogram.begin(), histogram.end(), wb.ws->GraphFrame));
        // The finished red line, between the two end crosses, in view coordinates.
        QCOMPARE(wb.ws->DisplayFrame[10 * ravix::kDisplayWidth + 60], ravix::PackRgb555(31, 0, 0));

        QTest::mouseClick(image, Qt::RightButton, {}, QPoint(50, 60));
        QVERIFY(!wb.ws->BrightnessRunShown);
        QVERIFY(!wb.main.Controls().runLabel->isVisible());
        // Pixel for pixel the graph of before, so the right click has redrawn the histogram and
        // not just hidden the label.
        QVERIFY(std::equal(histogram.begin(), histogram.end(), wb.ws->GraphFrame));
    }

    // Checks little and is there to produce a picture: it fills the window with a file, script
    // steps, a history line and a drawn line, then saves it under the name given in the
    // environment.
    void screenshot() {
        const QByteArray target = qgetenv("RAVIX_SCREENSHOT");
        // Without a file name the test counts as skipped, not failed, and leaves before a window
        // is opened.
        if (target.isEmpty()) QSKIP("set RAVIX_SCREENSHOT to a file name to save a picture of the window");
        Workbench wb;
        wb.Show();
        // From the samples folder, as ./run.sh starts it: the name box shows the file's own name.
        QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR)));
        Load(wb, QStringLiteral("PORTRAIT.VGA"));
        for (const char* node : {"Normal Blur", "Laplace"})
            DoubleClickTreeItem(wb.main.Controls().filterTree, QString::fromLatin1(node));
        wb.ws->History.Append("Lighten x 3");
        QTest::mousePress(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(60, 80));
        QTest::mouseRelease(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(300, 200));
        // Lets pending events and repaints finish before the window is captured.
        QTest::qWait(250);
        // Qt picks the image format from the file name's suffix, and save() returns false if it
        // can't write it.
        QVERIFY(wb.main.grab().save(QString::fromLocal8Bit(target)));
    }
};

// Supplies main() with a QApplication and runs the private slots. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file; without it the class's meta-object code
// would be missing at link time.
QTEST_MAIN(CommandsTest)
#include "test_commands.moc"
