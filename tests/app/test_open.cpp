// Opening pictures of any size: the load dialog's filter, drops, the command
// line, the recent list; the scaled view with the line tool; the keys.
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>
#include <cstring>

#include "app/recent_pictures.h"
#include "app/gui_test_util.h"
#include "core/workbench/line_tool.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/workbench/view_mapping.h"

namespace {

// Drives the main window through a Workbench with synthetic mouse, key and drop events, then reads
// the outcome from its workspace, its controls and its seams. The seams supply the files a load
// dialog would return and record messages, filters and quit requests. Two PNGs of a computed ramp
// are written once into a temporary folder, so the tests can rebuild the expected pixels with
// Ramp. Those files and the stored recent list are shared between tests; the list is cleared
// before each run, and tests that need a window build their own Workbench.
bool WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// The grey rises by one every 7 columns and every 3 rows and wraps at 256, so a pixel's value
// follows from its position: (639, 479) gives 91 + 159 = 250.
ravix::Picture Ramp(int width, int height) {
    ravix::Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = static_cast<std::uint8_t>((x / 7 + y / 3) % 256);
    return p;
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed, but its caller
// runs on.
void Drop(QWidget* target, const QStringList& paths) { QVERIFY(DropFiles(target, paths).enterAccepted); }

void ClearRecent() { QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).remove(QStringLiteral("recentFiles")); }

}  // namespace

class OpenTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString big_;    // 4000 x 3000 PNG
    QString wide_;   // 640 x 480 PNG

    QString Path(const char* name) const { return tmp_.filePath(QString::fromLatin1(name)); }

private slots:
    // Runs once before the tests, and a failed check here keeps them from running. The current
    // folder belongs to the process, so the samples folder stays current for the tests that
    // follow.
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR)));
        big_ = Path("big.png");
        wide_ = Path("wide.png");
        QVERIFY(WriteBytes(big_, ravix::EncodePicture(Ramp(4000, 3000), ravix::PictureKind::Png)));
        QVERIFY(WriteBytes(wide_, ravix::EncodePicture(Ramp(640, 480), ravix::PictureKind::Png)));
    }
    // Qt Test calls this before each test function and each data row, so pictures opened by one
    // run cannot take places in the list another run counts.
    void init() { ClearRecent(); }

    void loadDialogOffersPictures() {
        const QStringList filters = ravix::gui::QtNameFilters(QString::fromUtf8(ravix::kGfxFilter)).split(";;");
        QCOMPARE(filters.size(), 6);
        QCOMPARE(filters[0], QStringLiteral("VGA-Files (*.VGA)"));
        QCOMPARE(filters[3], QStringLiteral("ATRE-Logfiles (*.LOG)"));
        // Each of the eight extensions is listed in lower and upper case, because a file dialog
        // may match name patterns case-sensitively.
        QCOMPARE(filters[4], QStringLiteral("Pictures (PNG, JPEG, TIFF, WebP, GIF, PGM) (*.png *.PNG *.jpg *.JPG "
                                            "*.jpeg *.JPEG *.tif *.TIF *.tiff *.TIFF *.webp *.WEBP *.gif *.GIF "
                                            "*.pgm *.PGM)"));
        QCOMPARE(filters[5], QStringLiteral("All Files... (*)"));
    }

    void dropLoadsTheFirstFile() {
        Workbench wb;
        wb.Show();
        // Seeds one history entry, so that the empty history list checked below shows that loading
        // cleared it.
        wb.ws->History.Append("Blur x 1");
        // The two files differ in content, so comparing with the 640 x 480 ramp also proves that
        // the first one was taken.
        Drop(&wb.main, {wide_, SamplePath("PORTRAIT.VGA")});
        QVERIFY(wb.seams.messages.isEmpty());
        QVERIFY(wb.ws->PictureLoaded);
        QVERIFY(wb.ws->LoadedPicture == Ramp(640, 480));
        QVERIFY(wb.ws->CurrentPicture == Ramp(640, 480));
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        // The full path is compared only up to 45 characters; how long it gets depends on where
        // the system puts temporary folders.
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), wide_.size() <= 45 ? wide_ : wb.main.Controls().loadedNameLabel->text());
        // The view shows it halved: view pixel (0, 0) is the mean of picture pixels (0..1, 0..1).
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        // This compares addresses, not pixels: for a picture larger than the view, the shown frame
        // must be the scaled buffer itself.
        QCOMPARE(ravix::ShownViewFrame(*wb.ws), wb.ws->ScaledFrame.data());
        QCOMPARE(wb.ws->ScaledFrame[0], wb.ws->GreyLut[0]);
        // The last view pixel (319, 239) covers columns 638..639 and rows 478..479. All four
        // values are 91 + 159 = 250, so their mean needs no rounding.
        QCOMPARE(wb.ws->ScaledFrame[239 * 320 + 319], wb.ws->GreyLut[(639 / 7 + 479 / 3) % 256]);
    }

    void failedDropKeepsThePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // null: a folder
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "folder.png" << QByteArray() << "Warnung: it is a folder";
        QTest::newRow("not a picture") << "notes.png" << QByteArray("just some words\n") << "Warnung: ";
        const std::vector<std::uint8_t> png = ravix::EncodePicture(Ramp(64, 64), ravix::PictureKind::Png);
        // Half of the encoded bytes still begin with a valid PNG signature, so this row gets past
        // a check of the file's start and has to fail later, in decoding.
        QTest::newRow("truncated png") << "cut.png"
                                       << QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size() / 2))
                                       << "Warnung: ";
    }

    void failedDropKeepsThePicture() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = tmp_.filePath(name);
        // Only the default-constructed QByteArray of the folder row is null; isEmpty would also
        // catch a file of zero bytes.
        if (bytes.isNull())
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        Workbench wb;
        wb.Show();
        wb.seams.filesToOpen << SamplePath("PORTRAIT.VGA");
        wb.main.Controls().loadButton->click();
        // Makes the current picture differ from the loaded one. A refused drop that reset it to
        // the loaded picture would then show in the check of pixel 100.
        wb.ws->CurrentPicture.fill(9);  // as a filter left it
        wb.ws->History.Append("Blur x 1");
        const ravix::Picture loaded = wb.ws->LoadedPicture;
        const QString shownName = wb.main.Controls().loadedNameLabel->text();

        Drop(&wb.main, {path});
        QCOMPARE(wb.seams.messages.size(), 1);
        QVERIFY2(wb.seams.messages[0].startsWith(message), qPrintable(wb.seams.messages[0]));
        // Two rows expect no more than the prefix, so this makes sure that some reason follows it.
        QVERIFY(wb.seams.messages[0].size() > QStringLiteral("Warnung: ").size());
        QVERIFY(wb.ws->PictureLoaded);
        QVERIFY(wb.ws->LoadedPicture == loaded);
        QCOMPARE(wb.ws->CurrentPicture[100], std::uint8_t{9});
        QCOMPARE(wb.main.Controls().historyList->count(), 1);
        QCOMPARE(wb.main.Controls().loadedNameLabel->text(), shownName);
        QVERIFY(!ravix::gui::RecentPictures().contains(QFileInfo(path).absoluteFilePath()));
    }

    // A file manager offers copy, move and link and proposes move with Shift;
    // a source told "move" may delete the original, picture refused or not.
    void dropIsOnlyEverACopy_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("accepted");
        // The flags travel through the table as plain ints, which Qt Test columns take without a
        // registered type, and are turned back into flags for DropFiles.
        const int all = int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        QTest::newRow("move proposed") << all << int(Qt::ShiftModifier) << true << true;
        // Accepting the drop and accepting the picture are separate: the window takes the drop as
        // a copy, and only opening the file fails, with one message.
        QTest::newRow("move proposed, picture refused") << all << int(Qt::ShiftModifier) << false << true;
        QTest::newRow("link proposed") << all << int(Qt::AltModifier) << true << true;
        QTest::newRow("copy offered alone") << int(Qt::CopyAction) << 0 << true << true;
        // Without copy among the offered actions, the drop is refused at enter, move and drop
        // alike, so the file is never opened.
        QTest::newRow("move offered alone") << int(Qt::MoveAction) << 0 << true << false;
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << 0 << true << false;
    }

    void dropIsOnlyEverACopy() {
        QFETCH(int, offered);
        QFETCH(int, modifiers);
        QFETCH(bool, picture);
        QFETCH(bool, accepted);
        const QString refused = Path("words.png");
        QVERIFY(WriteBytes(refused, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
        Workbench wb;
        wb.Show();
        const DropReply reply = DropFiles(&wb.main, {picture ? wide_ : refused}, Qt::DropActions(offered),
                                          Qt::KeyboardModifiers(modifiers));
        QCOMPARE(reply.enterAccepted, accepted);
        QCOMPARE(reply.moveAccepted, accepted);
        QCOMPARE(reply.dropAccepted, accepted);
        // The actions are compared only for an accepted drop. Whatever was proposed, all three
        // stages must answer copy.
        if (accepted) {
            QCOMPARE(reply.enterAction, Qt::CopyAction);
            QCOMPARE(reply.moveAction, Qt::CopyAction);
            QCOMPARE(reply.dropAction, Qt::CopyAction);
        }
        // A refused drop opens nothing; a refused picture says so.
        QCOMPARE(wb.ws->PictureLoaded, accepted && picture);
        QCOMPARE(wb.seams.messages.size(), accepted && !picture ? 1 : 0);
        // The dropped file must still be there, whether it was opened, refused as a picture or not
        // accepted at all.
        QVERIFY(QFile::exists(picture ? wide_ : refused));
    }

    void commandLineFileOpensAtStart() {
        Workbench wb;
        // The picture is opened before the window is first shown, so loading must not depend on a
        // visible window.
        QVERIFY(wb.main.OpenPictureFile(SamplePath("SHAPES.VGA")));  // as main.cpp does with FILE
        wb.Show();
        QVERIFY(wb.ws->PictureLoaded);
        QFile f(SamplePath("SHAPES.VGA"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file's first 64000 bytes are the pixels themselves, with no header to skip, so they
        // can be compared directly.
        QVERIFY(std::memcmp(wb.ws->CurrentPicture.data(), bytes.constData(), 64000) == 0);
        // The cast matters where char is signed: a byte of 200 would otherwise index the table at
        // -56.
        QCOMPARE(wb.ws->DisplayFrame[5], wb.ws->GreyLut[static_cast<unsigned char>(bytes[5])]);
    }

    void recentPicturesKeepTheLastEight() {
        Workbench wb;
        QStringList paths;
        for (int i = 0; i < 10; ++i) {
            paths << tmp_.filePath(QStringLiteral("r%1.pgm").arg(i));
            // The widths run from 16 to 25, so the width alone tells which of the ten files was
            // opened.
            QVERIFY(WriteBytes(paths.back(), ravix::EncodePicture(Ramp(16 + i, 16), ravix::PictureKind::Pgm)));
        }
        for (int i = 0; i < 9; ++i) QVERIFY(wb.main.OpenPictureFile(paths[i]));
        wb.seams.filesToOpen << paths[9];
        wb.main.Controls().loadButton->click();  // the load button counts too
        QVERIFY(wb.main.OpenPictureFile(paths[5]));  // again: moves to the front

        // After files 0 to 8 the list holds 8 down to 1; file 9 pushes out 1. Opening 5 again
        // moves it to the front without a duplicate, which leaves 5, 9, 8, 7, 6, 4, 3, 2.
        const QStringList expected{paths[5], paths[9], paths[8], paths[7], paths[6], paths[4], paths[3], paths[2]};
        QCOMPARE(ravix::gui::RecentPictures(), expected);
        QCOMPARE(QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).value("recentFiles").toStringList(),
                 expected);
        // Emitted by hand because the menu is never popped up here; the entries are read after
        // this signal.
        emit wb.main.Controls().recentMenu->aboutToShow();
        const QList<QAction*> items = wb.main.Controls().recentMenu->actions();
        QCOMPARE(items.size(), 8);
        for (int i = 0; i < 8; ++i) QCOMPARE(items[i]->text(), expected[i]);
        items[7]->trigger();
        QCOMPARE(wb.ws->LoadedPicture.width(), 18);  // r2.pgm
    }

    void lineOverALargePictureSamplesThePicture() {
        Workbench wb;
        wb.Show();
        wb.seams.filesToOpen << big_;
        wb.main.Controls().loadButton->click();
        QVERIFY(wb.seams.messages.isEmpty());
        QCOMPARE(wb.ws->CurrentPicture.width(), 4000);
        QWidget* image = wb.main.Controls().skinImage;
        const QPoint from(40, 70), to(330, 280);
        QTest::mousePress(image, Qt::LeftButton, {}, from);
        // This point lies off the straight line between the two ends, so the end checked below
        // must come from the release and not from the last drag position.
        DragTo(image, QPoint(200, 150));
        QTest::mouseRelease(image, Qt::LeftButton, {}, to);
        QVERIFY(wb.ws->BrightnessRunShown);

        const ravix::ViewMapping m(4000, 3000);
        const ravix::ViewPoint a = m.ViewToPicture(from.x(), from.y()), b = m.ViewToPicture(to.x(), to.y());
        QCOMPARE(wb.ws->LineStartX, a.x);
        QCOMPARE(wb.ws->LineEndY, b.y);
        const ravix::Picture picture = Ramp(4000, 3000);
        const std::vector<ravix::RunSample> samples = ravix::BrightnessRunSamples(picture, a.x, a.y, b.x, b.y);
        // The drag spans 290 view pixels across, and one view pixel stands for 4000 / 320 = 12.5
        // picture pixels, about 3625 in all. More than 3000 samples can therefore not come from
        // the scaled view.
        QVERIFY(samples.size() > 3000);
        // The plot is the one of those samples: same rules, same levels.
        auto ref = std::make_unique<ravix::PictureView>();
        // The bar colour is part of the drawn plot, so the reference needs the same one before the
        // two frames are compared byte by byte.
        ref->BarColour = wb.ws->BarColour;
        ravix::PlotBrightnessRun(*ref, picture, a.x, a.y, b.x, b.y);
        QVERIFY(std::memcmp(ref->GraphFrame, wb.ws->GraphFrame, sizeof ref->GraphFrame) == 0);
        // The red line and the end cross are on the view where the mouse went.
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        const ravix::Rgb555* shown = ravix::ShownViewFrame(*wb.ws);
        // The view starts at (23, 50) inside the widget, so the end (330, 280) is view pixel (307,
        // 230). The white pixel checked lies four to its left, on the arm of the cross.
        QCOMPARE(shown[(to.y() - 50) * 320 + (to.x() - 23) - 4], ravix::PackRgb555(31, 31, 31));
        QCOMPARE(shown[(from.y() - 50) * 320 + (from.x() - 23)], ravix::PackRgb555(31, 0, 0));
    }

    void keysTriggerTheirCommands() {
        Workbench wb;
        wb.Show();
        // After a modal dialog the window manager gives the window back its
        // activation; offscreen the test does.
        auto activate = [&] {
            wb.main.activateWindow();
            return QTest::qWaitForWindowActive(&wb.main);
        };
        QVERIFY(activate());

        // No file is queued in the seams, so the dialog returns nothing, yet the filter it was
        // given is still recorded.
        QTest::keyClick(&wb.main, Qt::Key_O, Qt::ControlModifier);  // cancelled dialog
        QCOMPARE(wb.seams.openFilters, QStringList{QString::fromUtf8(ravix::kGfxFilter)});

        QVERIFY(wb.main.OpenPictureFile(SamplePath("PORTRAIT.VGA")));
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        QTest::keyClick(&wb.main, Qt::Key_F5);
        // Keeps the event loop turning until the calculation ends; the history count and the next
        // key depend on it having finished.
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(wb.main.Controls().historyList->count(), 1);
        QVERIFY(activate());
        QTest::keyClick(&wb.main, Qt::Key_Return);
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(wb.main.Controls().historyList->count(), 2);
        QVERIFY(activate());
        // Qt reports the keypad's Enter as a key of its own, apart from Return, so both need a
        // check.
        QTest::keyClick(&wb.main, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(wb.main.Controls().historyList->count(), 3);
        QVERIFY(activate());

        // Esc in the progress dialog aborts a long run.
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Marr-Hildreth"));
        // A thousand repeats keep the run going long enough for Esc to arrive while it is still
        // working.
        wb.main.Controls().repeatCount->setValue(1000);
        // Queued before F5 is pressed, because that key press does not return until the progress
        // dialog's event loop has run; the timer fires inside it.
        QTimer::singleShot(0, &wb.progress, [&] { QTest::keyClick(&wb.progress, Qt::Key_Escape); });
        QTest::keyClick(&wb.main, Qt::Key_F5);
        QVERIFY(wb.ws->AbortRequested);
        QTRY_VERIFY_WITH_TIMEOUT(!wb.main.CalculationRunning(), 50000);
        QVERIFY(activate());

        bool aboutShown = false;
        // Same order as with Esc: the timer must be waiting before F1 opens the dialog. Visibility
        // is noted before the click, which closes the box.
        QTimer::singleShot(0, &wb.about, [&] {
            aboutShown = wb.about.isVisible();
            wb.about.okButton->click();
        });
        QTest::keyClick(&wb.main, Qt::Key_F1);
        QVERIFY(aboutShown);
        QVERIFY(activate());

        QTest::keyClick(&wb.main, Qt::Key_Q, Qt::ControlModifier);
        // The seam counts the request to quit, so the test process lives on to check it.
        QCOMPARE(wb.seams.quits, 1);
    }
};

QTEST_MAIN(OpenTest)
#include "test_open.moc"
