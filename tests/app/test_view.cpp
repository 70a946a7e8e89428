// The window at other sizes and the picture view in it: resizing,
// maximising, zoom and pan by wheel, keys and mouse, before / after and the
// split view, the status line.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QTemporaryDir>
#include <QSet>
#include <QSpinBox>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/gui_test_util.h"
#include "app/picture_widgets.h"
#include "app/settings.h"
#include "app/skin.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/view_mapping.h"

using ravix::CompareMode;

namespace {

// The level shown at a window point, through the grey table back to a level
// (the test palette keeps levels apart): on a dense screen the first device
// pixel of the window pixel's block.
ravix::Rgb555 Shown(Workbench& wb, QPoint at) {
    const QRect area = wb.main.Controls().skinImage->PictureViewArea();
    const int w = ravix::ShownViewWidth(*wb.ws), d = ravix::ShownViewDensity(*wb.ws);
    return ravix::ShownViewFrame(*wb.ws)[(at.y() - area.y()) * d * w + (at.x() - area.x()) * d];
}

// The screen's device pixels per window pixel, as the window sees it.
int Density(QWidget* w) { return std::max(1, static_cast<int>(std::lround(w->devicePixelRatioF()))); }

// A 320 x 200 picture of level 50 on its left three quarters and 200 on
// the rest, as a PGM file in `dir`.
QString TwoLevelPicture(const QTemporaryDir& dir) {
    QByteArray bytes("P5\n320 200\n255\n");
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) bytes.append(static_cast<char>(x < 240 ? 50 : 200));
    const QString path = dir.filePath(QStringLiteral("two.pgm"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

// The level of 2 x 2 block (bx, by) of BlockPicture: its four pixels are
// this - 8, + 9, + 3 and - 3, a mean a quarter above it.
int BlockLevel(int bx, int by) { return 20 + (bx * 3 + by * 7) % 200; }

// A 1280 x 960 picture of 2 x 2 blocks (fitted 1 : 4 into the 320 x 240
// view, so 1 : 2 at the pixels of a screen of density 2), as a PGM file.
QString BlockPicture(const QTemporaryDir& dir) {
    QByteArray bytes("P5\n1280 960\n255\n");
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            static constexpr int kOffsets[2][2] = {{-8, 9}, {3, -3}};
            bytes.append(static_cast<char>(BlockLevel(x / 2, y / 2) + kOffsets[y % 2][x % 2]));
        }
    const QString path = dir.filePath(QStringLiteral("blocks.pgm"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

bool OpenBlockPicture(Workbench& wb, const QTemporaryDir& dir) {
    const QString path = BlockPicture(dir);
    return !path.isEmpty() && wb.main.OpenPictureFile(path);
}

// An Rgb555 colour as the screen shows it.
QRgb Rgb(ravix::Rgb555 c) {
    QImage one(reinterpret_cast<const uchar*>(&c), 1, 1, 2, QImage::Format_RGB555);
    return one.pixel(0, 0);
}

}  // namespace

class ViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("view");
        QTest::addColumn<QRect>("graph");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QRect>("loadButton");
        QTest::addColumn<QRect>("closeImage");
        QTest::addColumn<bool>("status");
        QTest::newRow("640 x 480") << QSize(640, 480) << QRect(23, 50, 320, 240) << QRect(361, 50, 256, 200)
                                   << QRect(356, 264, 267, 201) << QRect(18, 329, 75, 25) << QRect(608, 5, 20, 20)
                                   << false;
        // Larger: a menu bar, the picture left of a side panel a quarter of
        // the width, which holds graph, buttons, tree, history and script.
        QTest::newRow("1280 x 1024") << QSize(1280, 1024) << QRect(23, 72, 911, 913) << QRect(952, 72, 310, 242)
                                     << QRect(947, 811, 320, 201) << QRect(947, 348, 77, 25)
                                     << QRect(1248, 5, 20, 20) << true;
    }

    void sizes() {
        QFETCH(QSize, size);
        QFETCH(QRect, view);
        QFETCH(QRect, graph);
        QFETCH(QRect, panel);
        QFETCH(QRect, loadButton);
        QFETCH(QRect, closeImage);
        QFETCH(bool, status);
        Workbench wb;
        wb.Show();
        wb.main.resize(size);
        QCOMPARE(wb.main.size(), size);
        const auto& ui = wb.main.Controls();
        QCOMPARE(ui.skinImage->geometry(), QRect(QPoint(0, 0), size));
        QCOMPARE(ui.skinImage->PictureViewArea(), view);
        QCOMPARE(ui.skinImage->GraphViewArea(), graph);
        QCOMPARE(ui.runLabel->x(), graph.x() - 6);
        QCOMPARE(ui.scriptPanel->geometry(), panel);
        QCOMPARE(ui.loadButton->geometry(), loadButton);
        QCOMPARE(ui.closeImage->geometry(), closeImage);
        QCOMPARE(ui.statusLine->isVisible(), status);
        QCOMPARE(wb.ws->PictureViewRect.Right, view.x() + view.width());
        // The skin at 640 x 480 is the one it always was.
        if (size == QSize(640, 480)) QCOMPARE(ravix::gui::MakeSkin(size), ravix::gui::MakeSkin());
        // A 320 x 200 picture: one for one at 640 x 480, fitted larger beyond.
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        const bool plain = size == QSize(640, 480);
        // The classic frame keeps its pixels; any other view is at the screen's.
        QCOMPARE(ravix::ShownViewWidth(*wb.ws), view.width() * (plain ? 1 : Density(&wb.main)));
        QCOMPARE(ravix::ShownViewFrame(*wb.ws), plain ? wb.ws->DisplayFrame.data() : wb.ws->ScaledFrame.data());
        const ravix::ViewPoint v = wb.ws->View.Mapping().PictureToView(17, 33);
        QCOMPARE(v.x, plain ? 23 + 17 : 23 + (17 * view.width() + view.width() / 2) / 320);
        const QPoint at(v.x, v.y);
        QCOMPARE(Shown(wb, at), wb.ws->GreyLut[wb.ws->CurrentPicture.at(17, 33)]);
        // Larger windows never go below 640 x 480.
        wb.main.resize(300, 200);
        QCOMPARE(wb.main.size(), QSize(640, 480));
    }

    void maximisedAndFullScreen() {
        Workbench wb;
        wb.Show();
        // A double click on the title bar maximises and restores.
        QTest::mouseDClick(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(300, 15));
        QTRY_VERIFY(wb.main.isMaximized());
        const QRect screen = wb.main.screen()->availableGeometry();
        QTRY_COMPARE(wb.main.size(), screen.size().expandedTo(QSize(640, 480)));
        QCOMPARE(wb.main.Controls().skinImage->size(), wb.main.size());
        QTest::mouseDClick(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(300, 15));
        QTRY_VERIFY(!wb.main.isMaximized());
        QTRY_COMPARE(wb.main.size(), QSize(640, 480));
        wb.main.Controls().fullScreenItem->trigger();
        QTRY_VERIFY(wb.main.isFullScreen());
        wb.main.Controls().fullScreenItem->trigger();
        QTRY_VERIFY(!wb.main.isFullScreen());
    }

    void sizeIsRemembered() {
        // A settings folder of its own: the other windows' tests, running
        // meanwhile, must not open at this size.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString usual = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        {
            Workbench wb;
            wb.Show();
            wb.main.resize(900, 700);
            QVERIFY(wb.main.close());
        }
        {
            Workbench wb;
            wb.Show();
            QCOMPARE(wb.main.size(), QSize(900, 700));
            QCOMPARE(wb.main.Controls().skinImage->size(), QSize(900, 700));
        }
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, usual);
    }

    void resizeByTheEdge() {
        Workbench wb;
        wb.Show();
        // Offscreen there is no system resize: the window follows the mouse.
        QTest::mousePress(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(637, 477));
        DragTo(wb.main.Controls().skinImage, QPoint(737, 527));
        QTest::mouseRelease(wb.main.Controls().skinImage, Qt::LeftButton, {}, QPoint(737, 527));
        QCOMPARE(wb.main.size(), QSize(740, 530));
    }

    void wheelZoomsAboutTheCursor() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1000, 800);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QWidget* skin = wb.main.Controls().skinImage;
        const QPoint at(400, 300);
        const ravix::ViewPoint before = wb.ws->View.Mapping().ViewToPicture(at.x(), at.y());
        Wheel(skin, at, 1);
        QVERIFY(!wb.ws->View.Fitted());
        QCOMPARE(wb.ws->View.Mapping().ViewToPicture(at.x(), at.y()), before);
        QCOMPARE(Shown(wb, at), wb.ws->GreyLut[wb.ws->CurrentPicture.at(before.x, before.y)]);
        Wheel(skin, at, 2);
        QCOMPARE(wb.ws->View.Mapping().ViewToPicture(at.x(), at.y()), before);
        // Keys while the view has the focus: 0 fits, 1 is one for one, + and - step.
        skin->setFocus();
        QTest::keyClick(skin, Qt::Key_0);
        QVERIFY(wb.ws->View.Fitted());
        QTest::keyClick(skin, Qt::Key_1);
        QVERIFY(wb.ws->View.Mapping().OneToOne());
        QTest::keyClick(skin, Qt::Key_Plus);
        QCOMPARE(wb.ws->View.ZoomText(), std::string("150%"));
        // A picture the fit enlarges goes no smaller than 1:1.
        QTest::keyClick(skin, Qt::Key_Minus);
        QTest::keyClick(skin, Qt::Key_Minus);
        QCOMPARE(wb.ws->View.ZoomText(), std::string("100%"));
    }

    void panWithMiddleButtonOrSpace() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QWidget* skin = wb.main.Controls().skinImage;
        Wheel(skin, QPoint(100, 100), 2);
        const ravix::ViewPoint p = wb.ws->View.Mapping().ViewToPicture(200, 200);
        QTest::mousePress(skin, Qt::MiddleButton, {}, QPoint(200, 200));
        QMouseEvent move(QEvent::MouseMove, QPointF(180, 190), QPointF(skin->mapToGlobal(QPoint(180, 190))),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(skin, &move);
        QTest::mouseRelease(skin, Qt::MiddleButton, {}, QPoint(180, 190));
        QCOMPARE(wb.ws->View.Mapping().ViewToPicture(180, 190), p);
        QVERIFY(!wb.ws->BrightnessRunShown);
        // Space held with the view focused: the left button pans too, and the
        // zoom window stays shut.
        skin->setFocus();
        QTest::keyPress(skin, Qt::Key_Space);
        QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(180, 190));
        DragTo(skin, QPoint(200, 200));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::keyRelease(skin, Qt::Key_Space);
        QCOMPARE(wb.ws->View.Mapping().ViewToPicture(200, 200), p);
        QVERIFY(!wb.ws->BrightnessRunShown);
        QVERIFY(!wb.main.zoomWindow());
        // Without Space the left button draws the brightness run again.
        QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(60, 80));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(wb.ws->BrightnessRunShown);
        const ravix::ViewPoint end = wb.ws->View.Mapping().ViewToPicture(300, 200);
        QCOMPARE(wb.ws->LineEndX, end.x);
        QCOMPARE(wb.ws->LineEndY, end.y);
    }

    void beforeAfterAndSplit() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 3);
        const ravix::Picture& loaded = wb.ws->LoadedPicture;
        const ravix::Picture& current = wb.ws->CurrentPicture;
        QVERIFY(!(loaded == current));
        const auto* lut = wb.ws->GreyLut;
        const QPoint a(23 + 40, 50 + 30), b(23 + 250, 50 + 30);
        QCOMPARE(Shown(wb, a), lut[current.at(40, 30)]);
        // Held backslash: the picture as loaded, until it is let go.
        QWidget* skin = wb.main.Controls().skinImage;
        skin->setFocus();
        QTest::keyPress(skin, Qt::Key_Backslash);
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Loaded);
        for (int y = 0; y < 200; y += 9)
            for (int x = 0; x < 320; x += 7) QCOMPARE(Shown(wb, QPoint(23 + x, 50 + y)), lut[loaded.at(x, y)]);
        QTest::keyRelease(skin, Qt::Key_Backslash);
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Current);
        QCOMPARE(Shown(wb, a), lut[current.at(40, 30)]);
        // The split: loaded on the left, current on the right; the divider drags.
        wb.main.Controls().splitViewItem->trigger();
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Split);
        const int split = wb.ws->View.SplitX();
        QCOMPARE(Shown(wb, QPoint(split - 5, 80)), lut[loaded.at(split - 5 - 23, 30)]);
        QCOMPARE(Shown(wb, QPoint(split + 5, 80)), lut[current.at(split + 5 - 23, 30)]);
        QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(split, 100));
        DragTo(skin, QPoint(b.x() + 1, 100));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(b.x() + 1, 100));
        QCOMPARE(wb.ws->View.SplitX(), b.x() + 1);
        QVERIFY(!wb.ws->BrightnessRunShown);
        QCOMPARE(Shown(wb, b), lut[loaded.at(250, 30)]);
        // Zoomed, both sides follow.
        Wheel(skin, QPoint(200, 150), 1);
        const ravix::ViewPoint left = wb.ws->View.Mapping().ViewToPicture(a.x(), a.y());
        QCOMPARE(Shown(wb, a), lut[loaded.at(left.x, left.y)]);
        wb.main.Controls().splitViewItem->trigger();
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Current);
        QCOMPARE(Shown(wb, a), lut[current.at(left.x, left.y)]);
    }

    void statusLine() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1280, 1024);
        QLabel* status = wb.main.Controls().statusLine;
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("No file loaded  320 x 200  fit 285%"));
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QCOMPARE(status->text(), QStringLiteral("PORTRAIT.VGA  raw  320 x 200  fit 285%"));
        QWidget* skin = wb.main.Controls().skinImage;
        const ravix::ViewPoint v = wb.ws->View.Mapping().PictureToView(12, 34);
        QTest::mouseMove(skin, QPoint(v.x, v.y));
        QTRY_COMPARE(status->text(), QStringLiteral("PORTRAIT.VGA  raw  320 x 200  fit 285%  x 12  y 34  level %1")
                                         .arg(wb.ws->CurrentPicture.at(12, 34)));
        // Under the picture but outside it: no pixel.
        QTest::mouseMove(skin, QPoint(600, 950));
        QTRY_COMPARE(status->text(), QStringLiteral("PORTRAIT.VGA  raw  320 x 200  fit 285%"));
    }

    // Larger, the graph's 256 columns are bars as wide as the frame allows,
    // drawn at the frame's size in the screen's own pixels, not the small
    // frame's pixels repeated.
    void graphGrowsWithItsFrame() {
        QTemporaryDir dir;
        const QString two = TwoLevelPicture(dir);
        QVERIFY(!two.isEmpty());
        Workbench wb;
        wb.Show();
        QVERIFY(wb.main.OpenPictureFile(two));
        auto* skin = wb.main.Controls().skinImage;
        // At 640 x 480 on a plain screen the view shows the graph frame itself.
        const QImage small = skin->GraphImage(1);
        QCOMPARE(small.size(), QSize(256, 200));
        QVERIFY(std::equal(wb.ws->GraphFrame, wb.ws->GraphFrame + 256 * 200,
                           reinterpret_cast<const ravix::Rgb555*>(small.constBits())));
        wb.main.resize(1280, 1024);
        QTRY_COMPARE(skin->GraphViewArea(), QRect(952, 72, 310, 242));
        // The bars fill the plot, which leaves the graph's area margins for the numbers.
        const QRect plot = skin->GraphPlotArea();
        QVERIFY(skin->GraphViewArea().contains(plot));
        QVERIFY(plot.width() < 310 && plot.height() < 242);
        const QImage shown = skin->grab(plot).toImage();
        const int dpr = static_cast<int>(shown.devicePixelRatio());
        QCOMPARE(shown.size(), plot.size() * dpr);
        // Level 50 (48000 pixels) fills its columns to the top; level 200
        // (16000) a third of the height, rounded (a third is never a tie).
        const int width = shown.width(), height = shown.height();
        struct Bars { int first50, end50, first200, end200, full, third; };
        const Bars b{50 * width / 256, 51 * width / 256, 200 * width / 256, 201 * width / 256, height - 1,
                     static_cast<int>(std::lround((height - 1) / 3.0))};
        for (int x = 0; x < shown.width(); ++x) {
            const int bar = x >= b.first50 && x < b.end50 ? b.full : x >= b.first200 && x < b.end200 ? b.third : -1;
            for (int y = 0; y < height; ++y)
                QVERIFY2(shown.pixel(x, y) == Rgb(height - 1 - y <= bar ? ravix::kBarColour : ravix::kGraphBackground),
                         qPrintable(QStringLiteral("x %1 y %2").arg(x).arg(y)));
        }
        // A brightness run replaces it, over the whole width.
        const QRect view = skin->PictureViewArea();
        QTest::mousePress(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(5, 100));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() - 5, 100));
        QVERIFY(wb.ws->BrightnessRunShown);
        QTRY_VERIFY(skin->grab(skin->GraphPlotArea()).toImage() != shown);
        const QImage run = skin->grab(skin->GraphPlotArea()).toImage();
        QCOMPARE(run.pixel(0, height - 1), Rgb(ravix::kBarColour));
        QCOMPARE(run.pixel(run.width() - 4, height - 1), Rgb(ravix::kBarColour));
        QCOMPARE(run.pixel(run.width() - 1, height - 1), Rgb(ravix::kGraphBackground));
    }

    // Larger, the histogram has a level and a count axis, the statistics
    // line and the level and count under the mouse; the run its position
    // and level axes and the pixel under the mouse. None at 640 x 480.
    void graphNumbers() {
        QTemporaryDir dir;
        const QString two = TwoLevelPicture(dir);
        QVERIFY(!two.isEmpty());
        Workbench wb;
        wb.Show();
        QVERIFY(wb.main.OpenPictureFile(two));
        auto* skin = wb.main.Controls().skinImage;
        QCOMPARE(skin->GraphPlotArea(), skin->GraphViewArea());
        QVERIFY(skin->GraphAxesShown().across.empty() && skin->GraphAxesShown().up.empty());
        QCOMPARE(skin->GraphHoverTextAt(skin->GraphViewArea().center()), QString());
        wb.main.resize(1280, 1024);
        QTRY_COMPARE(skin->GraphViewArea(), QRect(952, 72, 310, 242));
        // 48000 pixels of level 50, 16000 of 200: the exact statistics.
        const ravix::LevelStatistics s = ravix::StatisticsOf(ravix::LevelCountsOf(wb.ws->CurrentPicture));
        const QString line = QStringLiteral("pixels %1  min %2  max %3  mean %4  sd %5  median %6  mode %7  "
                                            "(level 0 counted, not drawn)")
                                 .arg(s.pixels).arg(s.min).arg(s.max)
                                 .arg(QString::fromStdString(ravix::HundredthsText(s.meanHundredths)))
                                 .arg(QString::fromStdString(ravix::HundredthsText(s.deviationHundredths)))
                                 .arg(s.median).arg(s.mode);
        QCOMPARE(line, QStringLiteral("pixels 64000  min 50  max 200  mean 87.50  sd 64.95  median 50  mode 50  "
                                      "(level 0 counted, not drawn)"));
        QCOMPARE(skin->GraphStatisticsText(), line);
        // The level axis at every 50 levels, the count axis from 0 in round steps up to 48000.
        const ravix::GraphAxes axes = skin->GraphAxesShown();
        QStringList across, up;
        for (const auto& t : axes.across) across << QString::fromStdString(t.text);
        for (const auto& t : axes.up) up << QString::fromStdString(t.text);
        QCOMPARE(across, QStringList({"0", "50", "100", "150", "200", "250"}));
        QVERIFY(up.size() >= 3);
        QCOMPARE(up.front(), QStringLiteral("0"));
        QVERIFY(axes.up.back().value <= 48000 && axes.up.back().value > 48000 - axes.up[1].value);
        // The labels are drawn in the margins: dark pixels left of and below the plot.
        const QRect plot = skin->GraphPlotArea();
        auto darkIn = [&](const QRect& r) {
            const QImage g = skin->grab(r).toImage();
            int n = 0;
            for (int y = 0; y < g.height(); ++y)
                for (int x = 0; x < g.width(); ++x) n += qGray(g.pixel(x, y)) < 40;
            return n;
        };
        const QRect area = skin->GraphViewArea();
        QVERIFY(darkIn(QRect(area.left(), plot.top(), plot.left() - area.left() - 1, plot.height())) > 20);
        QVERIFY(darkIn(QRect(plot.left(), plot.bottom() + 2, plot.width(), area.bottom() - plot.bottom() - 1)) > 20);
        QVERIFY(darkIn(QRect(area.left(), area.top(), area.width(), plot.top() - area.top())) > 20);
        // Hovering: the level of the column under the mouse and its count.
        const qreal dpr = skin->devicePixelRatioF();
        const int device = qRound(plot.width() * dpr);
        const QPoint at50(plot.left() + static_cast<int>(std::ceil((50 * device / 256) / dpr)), plot.center().y());
        QTest::mouseMove(skin, at50);
        QTRY_COMPARE(skin->GraphHoverText(), QStringLiteral("level 50  count 48000"));
        QTest::mouseMove(skin, QPoint(plot.left(), plot.center().y()));
        QTRY_COMPARE(skin->GraphHoverText(), QStringLiteral("level 0  count 0 (not drawn)"));
        QTest::mouseMove(skin, QPoint(plot.left() - 2, plot.center().y()));
        QTRY_COMPARE(skin->GraphHoverText(), QString());
        // A selection's statistics when one is given, the picture's again without.
        skin->ShowStatisticsOf(ravix::Region{230, 0, 20, 10}, &wb.ws->CurrentPicture);
        QCOMPARE(skin->GraphStatisticsText(),
                 QStringLiteral("selection 230,0 20x10: pixels 200  min 50  max 200  mean 125.00  sd 75.00  median 50  "
                                "mode 50  (level 0 counted, not drawn)"));
        skin->ShowStatisticsOf(std::nullopt);
        QCOMPARE(skin->GraphStatisticsText(), line);
        skin->ShowStatisticsOf(ravix::Region{310, 0, 20, 10}, &wb.ws->CurrentPicture);  // past the right edge
        QCOMPARE(skin->GraphStatisticsText(), line);
        // A brightness run: position and level axes, the pixel under the mouse.
        const QRect view = skin->PictureViewArea();
        QTest::mousePress(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(5, 100));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() - 5, 100));
        QVERIFY(wb.ws->BrightnessRunShown);
        QTRY_VERIFY(skin->GraphStatisticsText().startsWith(QStringLiteral("brightness run")));
        const ravix::GraphAxes runAxes = skin->GraphAxesShown();
        QVERIFY(runAxes.across.size() >= 3);
        QCOMPARE(runAxes.up.front().text, std::string("0"));
        QCOMPARE(runAxes.up.back().value % 50, 0);
        const ravix::RunLevel first = wb.ws->GraphShows.samples.front();
        QCOMPARE(first.level, static_cast<int>(wb.ws->CurrentPicture.at(first.x, first.y)));
        QTest::mouseMove(skin, QPoint(skin->GraphPlotArea().left(), plot.center().y()));
        QTRY_COMPARE(skin->GraphHoverText(),
                     QStringLiteral("x %1  y %2  level %3").arg(first.x).arg(first.y).arg(first.level));
    }

    // On a dense screen the graph is drawn at its pixels, even at 640 x 480.
    void graphAtDoubleDensity() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        const QImage two = wb.main.Controls().skinImage->GraphImage(2);
        QCOMPARE(two.size(), QSize(512, 400));
        QCOMPARE(two.devicePixelRatio(), 2.0);
        std::vector<ravix::Rgb555> want(512 * 400);
        ravix::DrawGraph(wb.ws->GraphShows, 512, 400, want.data());
        for (int y = 0; y < 400; ++y)
            QVERIFY(std::equal(want.begin() + y * 512, want.begin() + (y + 1) * 512,
                               reinterpret_cast<const ravix::Rgb555*>(two.constScanLine(y))));
        // The tallest bar reaches the top device row, 399 rows over the bottom.
        bool top = false;
        for (int x = 0; x < 512; ++x) top = top || two.pixel(x, 0) == Rgb(ravix::kBarColour);
        QVERIFY(top);
    }

    // At the status line's right end, two buttons do what the keys do.
    void beforeAfterButtons() {
        Workbench wb;
        wb.Show();
        const auto& ui = wb.main.Controls();
        QVERIFY(!ui.showLoadedButton->isVisible());  // 640 x 480: no status line
        wb.main.resize(1280, 1024);
        QVERIFY(ui.showLoadedButton->isVisible());
        QVERIFY(ui.splitViewButton->isVisible());
        QCOMPARE(ui.showLoadedButton->toolTip(), QStringLiteral("Show the picture as loaded (hold \\)"));
        QCOMPARE(ui.splitViewButton->toolTip(), QStringLiteral("Split view: loaded | current (Ctrl+\\)"));
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        RunFilter(wb, QStringLiteral("Lighten"), 3);
        const ravix::Picture& loaded = wb.ws->LoadedPicture;
        const ravix::Picture& current = wb.ws->CurrentPicture;
        const auto* lut = wb.ws->GreyLut;
        auto shownIs = [&](const ravix::Picture& p) {
            for (int y = 0; y < 200; y += 7)
                for (int x = 0; x < 320; x += 5) {
                    const ravix::ViewPoint v = wb.ws->View.Mapping().PictureToView(x, y);
                    if (Shown(wb, QPoint(v.x, v.y)) != lut[p.at(x, y)]) return false;
                }
            return true;
        };
        QVERIFY(shownIs(current));
        QTest::mouseClick(ui.showLoadedButton, Qt::LeftButton);
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Loaded);
        QVERIFY(ui.showLoadedButton->isChecked());
        QVERIFY(shownIs(loaded));
        QTest::mouseClick(ui.showLoadedButton, Qt::LeftButton);
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Current);
        QVERIFY(shownIs(current));
        // The split: loaded left of the divider, current from it on.
        QTest::mouseClick(ui.splitViewButton, Qt::LeftButton);
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Split);
        QVERIFY(ui.splitViewButton->isChecked());
        QVERIFY(!ui.showLoadedButton->isChecked());
        const int split = wb.ws->View.SplitX();
        const ravix::ViewPoint l = wb.ws->View.Mapping().ViewToPicture(split - 3, 300);
        const ravix::ViewPoint r = wb.ws->View.Mapping().ViewToPicture(split + 3, 300);
        QCOMPARE(Shown(wb, QPoint(split - 3, 300)), lut[loaded.at(l.x, l.y)]);
        QCOMPARE(Shown(wb, QPoint(split + 3, 300)), lut[current.at(r.x, r.y)]);
        QCOMPARE(Shown(wb, QPoint(split, 300)), ravix::PackRgb555(31, 31, 31));
        // The held key shows on the button too.
        QTest::mouseClick(ui.splitViewButton, Qt::LeftButton);
        QWidget* skin = ui.skinImage;
        skin->setFocus();
        QTest::keyPress(skin, Qt::Key_Backslash);
        QVERIFY(ui.showLoadedButton->isChecked());
        QTest::keyRelease(skin, Qt::Key_Backslash);
        QVERIFY(!ui.showLoadedButton->isChecked());
    }

    // A shrunk picture is drawn at the screen's own pixels: on a dense screen
    // each device pixel is the mean of its own 2 x 2 block, as the core
    // renders the view at that density. The 320 x 200 picture in the
    // 640 x 480 window stays the classic frame, each pixel a device block.
    void pictureAtScreenPixels() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        QVERIFY(OpenBlockPicture(wb, dir));
        QCOMPARE(wb.ws->View.ZoomText(), std::string("fit 25%"));
        auto* skin = wb.main.Controls().skinImage;
        const int d = Density(skin);
        const QRect area = skin->PictureViewArea();
        QCOMPARE(ravix::ShownViewDensity(*wb.ws), d);
        const QImage shown = skin->grab(area).toImage();
        QCOMPARE(shown.size(), area.size() * d);
        const int w = area.width() * d, h = area.height() * d;
        std::vector<ravix::Rgb555> want(static_cast<std::size_t>(w) * h);
        ravix::ScalePictureToView(wb.ws->CurrentPicture, wb.ws->View.Mapping().AtDensity(d), wb.ws->GreyLut,
                                  want.data());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                QVERIFY2(shown.pixel(x, y) == Rgb(want[static_cast<std::size_t>(y) * w + x]),
                         qPrintable(QStringLiteral("x %1 y %2").arg(x).arg(y)));
                if (d == 2)
                    QVERIFY2(shown.pixel(x, y) == Rgb(wb.ws->GreyLut[BlockLevel(x, y)]),
                             qPrintable(QStringLiteral("block x %1 y %2").arg(x).arg(y)));
            }
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QCOMPARE(ravix::ShownViewFrame(*wb.ws), wb.ws->DisplayFrame.data());
        const QImage classic = skin->grab(area).toImage();
        QCOMPARE(classic.size(), area.size() * d);
        for (int y = 0; y < classic.height(); ++y)
            for (int x = 0; x < classic.width(); ++x)
                QVERIFY2(classic.pixel(x, y) == Rgb(wb.ws->DisplayFrame[(y / d) * 320 + x / d]),
                         qPrintable(QStringLiteral("x %1 y %2").arg(x).arg(y)));
    }

    // Zoomed on a dense screen the line tool still takes the picture pixels
    // under the cursor and plots the core's run; its marks are drawn on the
    // device frame where those pixels are shown, the crosses 5 window
    // pixels each way.
    void lineToolAtScreenPixels() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        QVERIFY(OpenBlockPicture(wb, dir));
        auto* skin = wb.main.Controls().skinImage;
        const int d = Density(skin);
        Wheel(skin, QPoint(150, 150), 3);
        QCOMPARE(wb.ws->View.ZoomText(), std::string("67%"));
        const ravix::ViewMapping m = wb.ws->View.Mapping();
        const ravix::ViewPoint a = m.ViewToPicture(60, 80), b = m.ViewToPicture(300, 250);
        QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(60, 80));
        DragTo(skin, QPoint(200, 200));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(300, 250));
        QVERIFY(wb.ws->BrightnessRunShown);
        QCOMPARE((ravix::ViewPoint{wb.ws->LineStartX, wb.ws->LineStartY}), a);
        QCOMPARE((ravix::ViewPoint{wb.ws->LineEndX, wb.ws->LineEndY}), b);
        ravix::PictureView expected;
        expected.BarColour = wb.ws->BarColour;
        ravix::PlotBrightnessRun(expected, wb.ws->CurrentPicture, a.x, a.y, b.x, b.y);
        QVERIFY(std::equal(expected.GraphFrame, expected.GraphFrame + 256 * 200, wb.ws->GraphFrame));
        const QRect area = skin->PictureViewArea();
        const ravix::ViewMapping device = m.AtDensity(d);
        const QRgb white = Rgb(ravix::PackRgb555(31, 31, 31)), red = Rgb(ravix::PackRgb555(31, 0, 0));
        const auto inArea = [&](ravix::ViewPoint p) {
            const ravix::ViewPoint at = device.PictureToView(p.x, p.y);
            return QPoint(at.x - area.x() * d, at.y - area.y() * d);
        };
        // The release's frame is shown by the next presentation; till then the rubber band's.
        QTRY_COMPARE(skin->grab(area).toImage().pixel(inArea(b)), white);
        const QImage shown = skin->grab(area).toImage();
        // The red line starts at the start cross's centre and ends under the end cross.
        QCOMPARE(shown.pixel(inArea(a)), red);
        for (const ravix::ViewPoint p : {a, b}) {
            const QPoint at = inArea(p);
            QCOMPARE(shown.pixel(at + QPoint(-5 * d, 0)), white);
            QCOMPARE(shown.pixel(at + QPoint(0, 5 * d - 1)), white);
            QVERIFY(shown.pixel(at + QPoint(0, 5 * d + 1)) != white);
        }
        const ravix::ViewPoint da = device.PictureToView(a.x, a.y), db = device.PictureToView(b.x, b.y);
        const int midX = (da.x + db.x) / 2 - area.x() * d, midY = (da.y + db.y) / 2 - area.y() * d;
        bool redNearMiddle = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) redNearMiddle |= shown.pixel(midX + dx, midY + dy) == red;
        QVERIFY(redNearMiddle);
        // Sharp: the line, longer across, is one device pixel in each column.
        int redInColumn = 0;
        for (int y = midY - 20; y <= midY + 20; ++y) redInColumn += shown.pixel(midX, y) == red;
        QCOMPARE(redInColumn, 1);
    }

    // The split's divider covers its window column's device pixels, no more:
    // at the same window position on every screen.
    void splitDividerAtScreenPixels() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        QVERIFY(OpenBlockPicture(wb, dir));
        wb.main.Controls().splitViewItem->trigger();
        QCOMPARE(wb.ws->View.Compare(), CompareMode::Split);
        auto* skin = wb.main.Controls().skinImage;
        const int d = Density(skin);
        const QRect area = skin->PictureViewArea();
        const int split = wb.ws->View.SplitX();
        QCOMPARE(Shown(wb, QPoint(split, 100)), ravix::PackRgb555(31, 31, 31));
        const QImage shown = skin->grab(area).toImage();
        const QRgb white = Rgb(ravix::PackRgb555(31, 31, 31));
        const int column = (split - area.x()) * d;
        for (int y = 0; y < shown.height(); y += 7) {
            for (int k = 0; k < d; ++k) QCOMPARE(shown.pixel(column + k, y), white);
            QVERIFY(shown.pixel(column - 1, y) != white);
            QVERIFY(shown.pixel(column + d, y) != white);
        }
    }

    // Moved to a screen of another density, the view is composed again at
    // that screen's pixels.
    void densityFollowsTheScreen() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio())
            QSKIP("needs two screens of different densities (the dense screen's configuration)");
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        QVERIFY(OpenBlockPicture(wb, dir));
        auto* skin = wb.main.Controls().skinImage;
        const QRect area = skin->PictureViewArea();
        for (QScreen* screen : {screens[1], screens[0]}) {
            wb.main.windowHandle()->setScreen(screen);
            const int d = static_cast<int>(std::lround(screen->devicePixelRatio()));
            QTRY_COMPARE(ravix::ShownViewDensity(*wb.ws), d);
            QCOMPARE(ravix::ShownViewWidth(*wb.ws), area.width() * d);
            std::vector<ravix::Rgb555> want(static_cast<std::size_t>(area.width()) * d * area.height() * d);
            ravix::ScalePictureToView(wb.ws->CurrentPicture, wb.ws->View.Mapping().AtDensity(d), wb.ws->GreyLut,
                                      want.data());
            QVERIFY(std::equal(want.begin(), want.end(), ravix::ShownViewFrame(*wb.ws)));
        }
    }

    // On a screen of twice the density the skin is drawn at its pixels: the
    // bevels fade over twice as many steps instead of each step doubled.
    void skinAtDoubleDensity() {
        const QImage one = ravix::gui::MakeSkin(QSize(800, 600)), two = ravix::gui::MakeSkin(QSize(800, 600), 2);
        QCOMPARE(two.size(), QSize(1600, 1200));
        QCOMPARE(two.devicePixelRatio(), 2.0);
        QCOMPARE(two.pixelColor(400, 300), one.pixelColor(200, 150));  // inside the picture frame
        auto shades = [](const QImage& img, int depth, int y) {
            QSet<QRgb> seen;
            for (int x = 0; x < depth; ++x) seen.insert(img.pixel(x, y));
            return seen.size();
        };
        QCOMPARE(shades(one, 5, 300), 5);
        QCOMPARE(shades(two, 10, 600), 10);
    }

    // tools/screenshot.sh: the window maximised with a large photograph, and
    // the split view of it after a filter.
    void screenshotLarge() {
        const QByteArray target = qgetenv("RAVIX_SCREENSHOT_LARGE");
        const QByteArray split = qgetenv("RAVIX_SCREENSHOT_SPLIT");
        const QByteArray photo = qgetenv("RAVIX_PHOTO");
        if (target.isEmpty() || photo.isEmpty()) QSKIP("set RAVIX_SCREENSHOT_LARGE, RAVIX_SCREENSHOT_SPLIT and RAVIX_PHOTO");
        Workbench wb;
        wb.main.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&wb.main));
        QTRY_VERIFY(wb.main.isMaximized());
        QVERIFY(wb.main.OpenPictureFile(QString::fromLocal8Bit(photo)));
        QWidget* skin = wb.main.Controls().skinImage;
        const QRect view = wb.main.Controls().skinImage->PictureViewArea();
        QTest::mousePress(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() / 8, view.height() / 3));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() * 7 / 8, view.height() / 2));
        QTest::mouseMove(skin, view.center());
        QTest::qWait(250);
        QVERIFY(wb.main.grab().save(QString::fromLocal8Bit(target)));
        if (split.isEmpty()) return;
        RunFilter(wb, QStringLiteral("Laplace"), 1);
        wb.main.ShowCompare(CompareMode::Split);
        QTest::qWait(250);
        QVERIFY(wb.main.grab().save(QString::fromLocal8Bit(split)));
    }

    // docs/graph-numbers.png: the histogram of a photograph with its numbers,
    // the mouse over a level, and the same window's brightness run.
    void screenshotGraph() {
        const QByteArray target = qgetenv("RAVIX_SCREENSHOT_GRAPH");
        const QByteArray photo = qgetenv("RAVIX_PHOTO");
        if (target.isEmpty() || photo.isEmpty()) QSKIP("set RAVIX_SCREENSHOT_GRAPH and RAVIX_PHOTO");
        Workbench wb;
        wb.Show();
        wb.main.resize(1280, 1024);
        QVERIFY(wb.main.OpenPictureFile(QString::fromLocal8Bit(photo)));
        auto* skin = wb.main.Controls().skinImage;
        QTRY_VERIFY(skin->GraphPlotArea() != skin->GraphViewArea());
        const QRect plot = skin->GraphPlotArea();
        QTest::mouseMove(skin, QPoint(plot.left() + plot.width() * 2 / 5, plot.center().y()));
        QTRY_VERIFY(!skin->GraphHoverText().isEmpty());
        const QRect area = skin->GraphViewArea().adjusted(-4, -4, 4, 4);
        const QImage histogram = skin->grab(area).toImage();
        const QRect view = skin->PictureViewArea();
        QTest::mousePress(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() / 8, view.height() / 3));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, view.topLeft() + QPoint(view.width() * 7 / 8, view.height() / 2));
        QTRY_VERIFY(skin->GraphStatisticsText().startsWith(QStringLiteral("brightness run")));
        const QRect runPlot = skin->GraphPlotArea();
        QTest::mouseMove(skin, QPoint(runPlot.left() + runPlot.width() / 3, runPlot.center().y()));
        QTRY_VERIFY(!skin->GraphHoverText().isEmpty());
        const QImage run = skin->grab(area).toImage();
        QImage both(histogram.width(), histogram.height() * 2, QImage::Format_RGB32);
        both.setDevicePixelRatio(histogram.devicePixelRatio());
        QPainter p(&both);
        p.drawImage(QPoint(0, 0), histogram);
        p.drawImage(QPoint(0, area.height()), run);
        p.end();
        QVERIFY(both.save(QString::fromLocal8Bit(target)));
    }
};

QTEST_MAIN(ViewTest)
#include "test_view.moc"
