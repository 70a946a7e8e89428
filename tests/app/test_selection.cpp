// The selection in the workbench: made by Shift+drag or the rectangle
// tool at any zoom, moved and resized by its handles; a run with it changes
// only its pixels, exactly as RunStepsInRegion does, names it in the
// history, and is undone as any run.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/gui_test_util.h"
#include "app/picture_widgets.h"
#include "core/engine/catalogue.h"
#include "core/engine/region.h"
#include "core/workbench/graph_numbers.h"
#include "core/workbench/preview.h"
#include "core/workbench/selection.h"
#include "core/workbench/workspace.h"

using ravix::Region;

namespace {

// A 640 x 480 picture of many levels, as a PGM file in `dir`.
QString LevelsPicture(const QTemporaryDir& dir) {
    QByteArray bytes("P5\n640 480\n255\n");
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) bytes.append(static_cast<char>((x * 7 + y * 13 + (x * y) % 31) % 251 + 2));
    const QString path = dir.filePath(QStringLiteral("levels.pgm"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

// The window shown with LevelsPicture open.
bool ShowLevels(Workbench& wb, const QTemporaryDir& dir) {
    wb.main.show();
    return QTest::qWaitForWindowExposed(&wb.main) && wb.main.OpenPictureFile(LevelsPicture(dir));
}

QByteArray Bytes(const ravix::Picture& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods) {
    QTest::mousePress(w, Qt::LeftButton, mods, from);
    DragTo(w, (from + to) / 2);
    DragTo(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

QStringList HistoryLines(Workbench& wb) {
    QStringList lines;
    for (int i = 0; i < wb.main.Controls().historyList->count(); ++i)
        lines << wb.main.Controls().historyList->item(i)->text();
    return lines;
}

}  // namespace

class SelectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void runChangesOnlyTheSelection_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("inTree");
        QTest::addColumn<int>("times");
        QTest::addColumn<QRect>("selection");
        const QRect inside(120, 80, 400, 300), rightBottom(440, 330, 200, 150);
        QTest::newRow("Blur x 3") << "Blur" << "Smoothing" << "Normal Blur" << 3 << inside;
        QTest::newRow("Lighten x 2") << "Lighten" << "Sonstiges" << "Lighten" << 2 << inside;
        QTest::newRow("Kontrast++ x 2") << "Kontrast++" << "Sonstiges" << "Kontrast" << 2 << inside;
        // Every filter the tree holds, once, inside and at the right and bottom edges.
        for (const ravix::TreeCategory& category : ravix::FilterTree())
            for (const ravix::TreeNode& node : category.nodes) {
                const QString name = QString::fromUtf8(ravix::CatalogueRow(static_cast<unsigned>(node.tag)).listName);
                for (const QRect& r : {inside, rightBottom})
                    QTest::newRow(qPrintable(name + (r == inside ? QStringLiteral(" x 1 inside")
                                                                 : QStringLiteral(" x 1 right-bottom"))))
                        << name << QString::fromUtf8(category.text) << QString::fromUtf8(node.text) << 1 << r;
            }
    }

    void runChangesOnlyTheSelection() {
        QFETCH(QString, filter);
        QFETCH(QString, category);
        QFETCH(QString, inTree);
        QFETCH(int, times);
        QFETCH(QRect, selection);
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        const Region region{selection.x(), selection.y(), selection.width(), selection.height()};
        wb.main.SetSelection(region);
        // By its category too: the Thresholding node shares its category's text.
        QTreeWidget* tree = wb.main.Controls().filterTree;
        QTreeWidgetItem* item = nullptr;
        for (int c = 0; c < tree->topLevelItemCount(); ++c)
            if (QTreeWidgetItem* top = tree->topLevelItem(c); top->text(0) == category)
                for (int n = 0; n < top->childCount(); ++n)
                    if (top->child(n)->text(0) == inTree) item = top->child(n);
        QVERIFY2(item, qPrintable(category + QStringLiteral(" > ") + inTree));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ShowTreeItem(tree, item));
        wb.main.Controls().repeatCount->setValue(times);
        wb.main.Controls().useFilterButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        ravix::Picture expected = wb.ws->LoadedPicture;
        const ravix::Step step{*ravix::FilterIndexFromText(filter.toStdString()), times};
        ravix::PassBuffers buffers;
        ravix::RunStepsInRegion(expected, region, {&step, 1}, buffers);
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(expected));
        QVERIFY(Bytes(expected) != Bytes(wb.ws->LoadedPicture));
        QCOMPARE(HistoryLines(wb).constLast(), filter + QStringLiteral(" x %1 in %2,%3 %4x%5")
                                                             .arg(times)
                                                             .arg(region.x)
                                                             .arg(region.y)
                                                             .arg(region.width)
                                                             .arg(region.height));
        // The graph's statistics are the selection's, of the picture shown.
        auto selectionLine = [&](const ravix::Picture& p) {
            return QString::fromStdString(
                ravix::StatisticsLine(ravix::StatisticsOf(ravix::LevelCountsIn(p, region)), region));
        };
        SkinView* skin = wb.main.Controls().skinImage;
        QCOMPARE(skin->GraphStatisticsText(), selectionLine(expected));
        wb.main.Controls().undoItem->trigger();
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(wb.ws->LoadedPicture));
        QCOMPARE(skin->GraphStatisticsText(), selectionLine(wb.ws->LoadedPicture));
        wb.main.Controls().actions["RedoItem"]->trigger();
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(expected));
        wb.main.SetSelection(std::nullopt);
        QVERIFY(!skin->GraphStatisticsText().startsWith(QStringLiteral("selection")));
    }

    void scriptRunsInTheSelection() {
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        for (const char* name : {"Normal Blur", "KesAlg"}) {
            ClickTreeItem(wb.main.Controls().filterTree, QString::fromLatin1(name));
            wb.main.addFilterToScript();
        }
        const Region region{10, 20, 100, 50};
        wb.main.SetSelection(region);
        wb.main.runScript();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        ravix::Picture expected = wb.ws->LoadedPicture;
        const ravix::Step steps[] = {{*ravix::FilterIndexFromText("Blur"), 1}, {*ravix::FilterIndexFromText("KesAlg"), 1}};
        ravix::PassBuffers buffers;
        ravix::RunStepsInRegion(expected, region, steps, buffers);
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(expected));
        QCOMPARE(HistoryLines(wb).constLast(), QStringLiteral("Script (2 steps): Blur, KesAlg in 10,20 100x50"));
    }

    // Shift+drag selects the picture pixels under the press and the release,
    // fitted and zoomed in; a plain drag still draws the brightness run.
    void shiftDragSelectsAtEveryZoom() {
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        auto* skin = wb.main.Controls().skinImage;
        const QPoint a(60, 80), b(250, 220);
        for (int zoom : {0, 3}) {
            if (zoom) Wheel(skin, QPoint(150, 150), zoom);
            const ravix::ViewMapping m = wb.ws->View.Mapping();
            Drag(skin, a, b, Qt::ShiftModifier);
            const ravix::ViewPoint pa = m.ViewToPicture(a.x(), a.y()), pb = m.ViewToPicture(b.x(), b.y());
            const std::optional<Region> made = wb.main.Selection();
            QVERIFY(made);
            QCOMPARE(*made, (Region{pa.x, pa.y, pb.x - pa.x + 1, pb.y - pa.y + 1}));
            QVERIFY(!wb.ws->BrightnessRunShown);
            // Shift+drag inside a selection moves it: start afresh.
            wb.main.SetSelection(std::nullopt);
        }
        Drag(skin, a, b, Qt::ShiftModifier);
        QVERIFY(!wb.ws->View.Fitted());
        const std::optional<Region> selected = wb.main.Selection();
        Drag(skin, QPoint(70, 90), QPoint(200, 150), Qt::NoModifier);
        QVERIFY(wb.ws->BrightnessRunShown);
        QCOMPARE(wb.main.Selection(), selected);
        // Shift and a click outside it drops it.
        QTest::mouseClick(skin, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 60));
        QVERIFY(!wb.main.Selection());
    }

    // With the rectangle tool the handles resize and the inside moves, in
    // picture pixels when zoomed in (k view pixels a picture pixel).
    void handlesResizeAndTheInsideMoves() {
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        auto* skin = wb.main.Controls().skinImage;
        wb.main.Controls().actions["SelectToolItem"]->trigger();
        Wheel(skin, QPoint(150, 150), 6);
        const ravix::ViewMapping m = wb.ws->View.Mapping();
        const int k = m.ScaleNumerator() / m.ScaleDenominator();
        QCOMPARE(m.ScaleNumerator(), k * m.ScaleDenominator());
        QVERIFY(k >= 2);
        const ravix::ViewPoint centre = m.ViewToPicture(150, 150);
        const Region start{centre.x - 20, centre.y - 10, 40, 30};
        wb.main.SetSelection(start);
        ravix::ViewBox box = ravix::SelectionBox(m, start);
        // The bottom-right handle 5 and 3 picture pixels right and down.
        Drag(skin, QPoint(box.right, box.bottom), QPoint(box.right + 5 * k, box.bottom + 3 * k), Qt::NoModifier);
        QCOMPARE(*wb.main.Selection(), (Region{start.x, start.y, 45, 33}));
        // The top handle 2 up.
        box = ravix::SelectionBox(m, *wb.main.Selection());
        Drag(skin, QPoint((box.left + box.right) / 2, box.top), QPoint((box.left + box.right) / 2, box.top - 2 * k),
             Qt::NoModifier);
        QCOMPARE(*wb.main.Selection(), (Region{start.x, start.y - 2, 45, 35}));
        // The inside 4 left: the whole moves.
        Drag(skin, QPoint(box.left + 12, box.top + 12), QPoint(box.left + 12 - 4 * k, box.top + 12), Qt::NoModifier);
        QCOMPARE(*wb.main.Selection(), (Region{start.x - 4, start.y - 2, 45, 35}));
        QVERIFY(!wb.ws->BrightnessRunShown);
    }

    void selectAllAndNoneByKeys() {
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        ActivateMain(wb);
        QTest::keyClick(&wb.main, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(wb.main.Selection(), (std::optional<Region>(Region{0, 0, 640, 480})));
        QTest::keyClick(&wb.main, Qt::Key_Escape);
        QVERIFY(!wb.main.Selection());
        QTest::keyClick(&wb.main, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&wb.main, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!wb.main.Selection());
    }

    // The outline is drawn on the view's frame: its corner yellow or black,
    // the view outside the handles untouched.
    void outlineOnTheFrame() {
        QTemporaryDir dir;
        Workbench wb;
        QVERIFY(ShowLevels(wb, dir));
        wb.main.SetSelection(Region{100, 100, 200, 100});
        const ravix::ViewMapping m = wb.ws->View.Mapping();
        const ravix::ViewBox box = ravix::SelectionBox(m, Region{100, 100, 200, 100});
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        const int w = ravix::ShownViewWidth(*wb.ws), d = ravix::ShownViewDensity(*wb.ws);
        const ravix::ViewRect& area = m.View();
        const auto at = [&](int x, int y) {
            return ravix::ShownViewFrame(*wb.ws)[(y - area.top) * d * w + (x - area.left) * d];
        };
        QCOMPARE(at(box.left, box.top), ravix::PackRgb555(31, 31, 0));
        QCOMPARE(at(box.left + 4, box.top), ravix::PackRgb555(0, 0, 0));
    }

    // Larger than 640 x 480 the chosen filter is previewed: the bytes the
    // run then gives, in the selection too; a new choice drops the last
    // one's, Escape drops it, Use filter applies it.
    void previewIsTheRunsResult_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("whole picture") << false;
        QTest::newRow("selection") << true;
    }

    void previewIsTheRunsResult() {
        QFETCH(bool, selected);
        QTemporaryDir dir;
        Workbench wb;
        wb.main.resize(1000, 800);
        wb.Show();
        QVERIFY(wb.main.OpenPictureFile(LevelsPicture(dir)));
        if (selected) wb.main.SetSelection(Region{30, 40, 300, 200});
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("KesAlg"));
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        // Another choice: the first preview goes at once.
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        QVERIFY(!wb.main.ShownPreview());
        wb.main.Controls().repeatCount->setValue(3);
        const std::uint64_t job = wb.main.NewestPreview();
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        QCOMPARE(wb.main.NewestPreview(), job);
        QVERIFY(wb.main.Controls().statusLine->text().endsWith(
            selected ? QStringLiteral("  selection 30,40 300x200  preview") : QStringLiteral("  preview")));
        const QByteArray preview = Bytes(*wb.main.ShownPreview());
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(wb.ws->LoadedPicture));  // nothing applied yet
        // The view shows it in place of the current picture.
        {
            std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
            const int d = ravix::ShownViewDensity(*wb.ws);
            std::vector<ravix::Rgb555> expected(static_cast<std::size_t>(ravix::ShownViewWidth(*wb.ws)) *
                                                ravix::ShownViewHeight(*wb.ws));
            ravix::ComposeView(wb.ws->View, *wb.ws->Preview, wb.ws->CurrentPicture, wb.ws->GreyLut,
                               expected.data(), d);
            if (const std::optional<Region> r = wb.ws->Selection)
                ravix::DrawSelection(expected.data(), wb.ws->View.Mapping(), d, *r);
            QVERIFY(std::equal(expected.begin(), expected.end(), ravix::ShownViewFrame(*wb.ws)));
        }
        ActivateMain(wb);
        QTest::keyClick(&wb.main, Qt::Key_Escape);
        QVERIFY(!wb.main.ShownPreview());
        QCOMPARE(wb.main.Selection().has_value(), selected);  // Escape took the preview, not the selection
        wb.main.Controls().useFilterButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(Bytes(wb.ws->CurrentPicture), preview);
        QVERIFY(preview != Bytes(wb.ws->LoadedPicture));
        QVERIFY(!wb.main.ShownPreview());
    }

    // Zoomed in, only the part in view and the passes' reach around it are
    // worked out: those pixels are the run's; a pan to pixels it did not
    // work out asks for a new one.
    void zoomedPreviewIsTheRunInView() {
        QTemporaryDir dir;
        Workbench wb;
        wb.main.resize(1000, 800);
        QVERIFY(ShowLevels(wb, dir));
        auto* skin = wb.main.Controls().skinImage;
        Wheel(skin, skin->PictureViewArea().center(), 4);
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        wb.main.Controls().repeatCount->setValue(3);
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        const ravix::Picture preview = *wb.main.ShownPreview();
        ravix::ViewState view = wb.ws->View;
        const Region visible = ravix::VisiblePart(view.Mapping(), 640, 480);
        QVERIFY(visible.width < 400 && visible.height < 300);
        const std::uint64_t job = wb.main.NewestPreview();
        QTest::mousePress(skin, Qt::MiddleButton, {}, QPoint(200, 200));
        QTest::mouseMove(skin, QPoint(400, 400));
        QTest::mouseRelease(skin, Qt::MiddleButton, {}, QPoint(400, 400));
        QVERIFY(wb.main.NewestPreview() > job);
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        wb.main.Controls().useFilterButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        const ravix::Picture& run = wb.ws->CurrentPicture;
        int outsideLeftAsLoaded = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inView = x >= visible.x && x < visible.x + visible.width && y >= visible.y &&
                                    y < visible.y + visible.height;
                if (inView && preview.at(x, y) != run.at(x, y)) QFAIL(qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                if (!inView && preview.at(x, y) == wb.ws->LoadedPicture.at(x, y) && run.at(x, y) != preview.at(x, y))
                    ++outsideLeftAsLoaded;
            }
        QVERIFY(outsideLeftAsLoaded > 0);  // not worked out over the whole picture
    }

    // At 640 x 480 nothing is previewed.
    void noPreviewInTheClassicWindow() {
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        QCOMPARE(wb.main.size(), QSize(640, 480));
        QVERIFY(wb.main.OpenPictureFile(LevelsPicture(dir)));
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        wb.main.WaitForPreview();
        QCoreApplication::processEvents();
        QVERIFY(!wb.main.ShownPreview());
        QCOMPARE(wb.main.NewestPreview(), std::uint64_t(0));
    }

    // tools/screenshot.sh: the window maximised with a large photograph, a
    // selection and the chosen filter's preview in the split view.
    void screenshotSelection() {
        const QByteArray target = qgetenv("RAVIX_SCREENSHOT_SELECTION");
        const QByteArray photo = qgetenv("RAVIX_PHOTO");
        if (target.isEmpty() || photo.isEmpty()) QSKIP("set RAVIX_SCREENSHOT_SELECTION and RAVIX_PHOTO");
        Workbench wb;
        wb.main.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&wb.main));
        QTRY_VERIFY(wb.main.isMaximized());
        QVERIFY(wb.main.OpenPictureFile(QString::fromLocal8Bit(photo)));
        QWidget* skin = wb.main.Controls().skinImage;
        const QRect view = wb.main.Controls().skinImage->PictureViewArea();
        wb.main.ShowCompare(ravix::CompareMode::Split);
        Drag(skin, view.topLeft() + QPoint(view.width() / 4, view.height() / 5),
             view.topLeft() + QPoint(view.width() * 3 / 4, view.height() * 3 / 5), Qt::ShiftModifier);
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Laplace"));
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        QTest::mouseMove(skin, view.center());
        QTest::qWait(250);
        QVERIFY(wb.main.grab().save(QString::fromLocal8Bit(target)));
    }
};

QTEST_MAIN(SelectionTest)
#include "test_selection.moc"
