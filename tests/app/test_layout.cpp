// The window's room at the sizes users have: 640 x 480 as it always was,
// 1600 x 1000 and maximised on 2560 x 1440 (the large screen's
// configuration) with the picture taking the room and a side panel whose
// parts grow; the splitters move and are remembered; the tree's search.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/gui_test_util.h"
#include "app/panels/filter_search.h"
#include "app/panels/split_handle.h"
#include "app/skin.h"
#include "core/engine/catalogue.h"
#include "core/files/loader.h"
#include "core/files/picture_kinds.h"
#include "core/workbench/filter_help.h"

namespace {

// A 4 : 3 photograph's stand-in, 400 x 300 levels.
QString FourByThree(const QTemporaryDir& dir) {
    ravix::Picture p(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) p.at(x, y) = static_cast<std::uint8_t>((x + y) & 255);
    const QString path = dir.filePath(QStringLiteral("photo.pgm"));
    if (ravix::WritePictureFile(QFile::encodeName(path).toStdString(), p, ravix::PictureKind::Pgm) != 0) return {};
    return path;
}

int TreeRowsShown(const QTreeWidget* tree) {
    const int row = tree->visualItemRect(tree->topLevelItem(0)).height();
    return row > 0 ? tree->viewport()->height() / row : 0;
}

int HistoryLinesShown(const QListWidget* list) { return list->viewport()->height() / 13; }

// The width the fitted picture takes in the view.
int ShownPictureWidth(const Workbench& wb) {
    const ravix::ViewMapping m = wb.ws->View.Mapping();
    return m.PictureToView(wb.ws->CurrentPicture.width(), 0).x - m.PictureToView(0, 0).x;
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void classicAt640x480() {
        Workbench wb;
        wb.Show();
        const auto& ui = wb.main.Controls();
        QVERIFY(!ui.menuBar->isVisible());
        QVERIFY(!ui.filterSearch->isVisible());
        QVERIFY(!ui.sideHandle->isVisible());
        QCOMPARE(ui.filterTree->geometry(), QRect(96, 328, 148, 137));
        QCOMPARE(ui.historyList->geometry(), QRect(248, 360, 100, 105));
        QCOMPARE(ui.scriptPanel->geometry(), QRect(356, 264, 267, 201));
        QCOMPARE(ui.scriptList->geometry(), QRect(8, 16, 137, 137));
        QCOMPARE(ui.skinImage->PictureViewArea(), QRect(23, 50, 320, 240));
        QCOMPARE(ravix::gui::MakeSkin(QSize(640, 480)), ravix::gui::MakeSkin());
        qInfo("640 x 480: view 320x240, tree %d rows, history %d lines", TreeRowsShown(ui.filterTree),
              HistoryLinesShown(ui.historyList));
        // Back from a larger size, everything is where it was.
        wb.main.resize(1600, 1000);
        wb.main.resize(640, 480);
        QCOMPARE(ui.filterTree->geometry(), QRect(96, 328, 148, 137));
        QCOMPARE(ui.loadButton->geometry(), QRect(18, 329, 75, 25));
        QCOMPARE(ui.resetBeforeScript->geometry(), QRect(8, 160, 209, 17));
    }

    void at1600x1000() {
        OwnSettings own;
        QTemporaryDir dir;
        const QString photo = FourByThree(dir);
        QVERIFY(!photo.isEmpty());
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        QVERIFY(wb.main.OpenPictureFile(photo));
        const auto& ui = wb.main.Controls();
        const int width = ShownPictureWidth(wb);
        qInfo("1600 x 1000: view %dx%d, photograph %d wide, tree %d rows, history %d lines",
              ui.skinImage->PictureViewArea().width(), ui.skinImage->PictureViewArea().height(), width,
              TreeRowsShown(ui.filterTree), HistoryLinesShown(ui.historyList));
        QVERIFY2(width >= 1100, qPrintable(QString::number(width)));
        // The side panel's parts lie inside the window, one under the other.
        const QRect inside = wb.main.rect().adjusted(5, 5, -5, -5);
        QWidget* const column[] = {ui.loadedNameLabel, ui.loadButton, ui.filterSearch, ui.filterTree,
                                   ui.repeatCount, ui.historyList, ui.scriptPanel};
        for (std::size_t i = 0; i < std::size(column); ++i) {
            QVERIFY2(inside.contains(column[i]->geometry()), qPrintable(column[i]->objectName()));
            if (i > 0) QVERIFY(column[i]->y() >= column[i - 1]->geometry().bottom());
        }
        QVERIFY(ui.skinImage->GraphViewArea().bottom() < ui.loadedNameLabel->y());
        QVERIFY(ui.skinImage->GraphViewArea().width() >= 256);
        QVERIFY(ui.skinImage->PictureViewArea().right() < ui.skinImage->GraphViewArea().left());
    }

    void maximisedOn2560x1440() {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        if (screen.width() < 2560 || screen.height() < 1440)
            QSKIP("needs a 2560 x 1440 screen (the large screen's configuration)");
        OwnSettings own;
        Workbench wb;
        wb.main.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&wb.main));
        QTRY_COMPARE(wb.main.size(), screen);
        const auto& ui = wb.main.Controls();
        const int rows = TreeRowsShown(ui.filterTree), lines = HistoryLinesShown(ui.historyList);
        qInfo("maximised %dx%d: view %dx%d, tree %d rows, history %d lines", screen.width(), screen.height(),
              ui.skinImage->PictureViewArea().width(), ui.skinImage->PictureViewArea().height(), rows, lines);
        QVERIFY2(rows >= 25, qPrintable(QString::number(rows)));
        QVERIFY2(lines >= 15, qPrintable(QString::number(lines)));
    }

    // A splitter drag moves its parts; the next window opens with them there.
    void splittersMoveAndAreRemembered() {
        OwnSettings own;
        int tree = 0, side = 0;
        {
            Workbench wb;
            wb.Show();
            wb.main.resize(1600, 1000);
            const auto& ui = wb.main.Controls();
            tree = ui.filterTree->height();
            side = ui.filterTree->width();
            ravix::gui::SplitHandle* below = ui.treeHandle;
            const QPoint at = below->rect().center();
            QTest::mousePress(below, Qt::LeftButton, {}, at);
            DragTo(below, at + QPoint(0, 40));
            QTest::mouseRelease(below, Qt::LeftButton, {}, at + QPoint(0, 40));
            QCOMPARE(ui.filterTree->height(), tree + 40);
            ravix::gui::SplitHandle* beside = ui.sideHandle;
            const QPoint mid = beside->rect().center();
            QTest::mousePress(beside, Qt::LeftButton, {}, mid);
            DragTo(beside, mid - QPoint(30, 0));
            QTest::mouseRelease(beside, Qt::LeftButton, {}, mid - QPoint(30, 0));
            QCOMPARE(ui.filterTree->width(), side + 30);
            QVERIFY(wb.main.close());
        }
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        QCOMPARE(wb.main.Controls().filterTree->height(), tree + 40);
        QCOMPARE(wb.main.Controls().filterTree->width(), side + 30);
    }

    // A filter the search hides is no longer the chosen one.
    void searchUnchoosesWhatItHides() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        QVERIFY(wb.main.Controls().useFilterItem->isEnabled());
        wb.main.Controls().filterSearch->setText(QStringLiteral("marr"));
        QCOMPARE(wb.main.SelectedFilterIndex(), -1);
        QVERIFY(!wb.main.Controls().useFilterItem->isEnabled());
    }

    void searchFindsNamesTextsGlossesAndSummaries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found");  // a tree text the search must show
        QTest::newRow("list name") << "marr" << "Marr-Hildreth";
        QTest::newRow("tree text") << "normal blur" << "Normal Blur";
        QTest::newRow("gloss") << "edge extraction" << "Laplace";
        QTest::newRow("summary") << "four direct neighbours" << "Normal Blur";
    }

    void searchFindsNamesTextsGlossesAndSummaries() {
        QFETCH(QString, query);
        QFETCH(QString, found);
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        const auto& ui = wb.main.Controls();
        QTreeWidget* tree = ui.filterTree;
        const int all = ravix::gui::FiltersShown(tree);
        QVERIFY(all > 30);
        ui.filterSearch->setFocus();
        QTest::keyClicks(ui.filterSearch, query);
        const int shown = ravix::gui::FiltersShown(tree);
        QVERIFY(shown > 0 && shown < all);
        QTreeWidgetItem* item = TreeItem(tree, found);
        QVERIFY(item && !item->isHidden() && item->parent()->isExpanded());
        // Every filter in view is one the search finds, and no other.
        for (int c = 0; c < tree->topLevelItemCount(); ++c)
            for (int n = 0; n < tree->topLevelItem(c)->childCount(); ++n) {
                QTreeWidgetItem* node = tree->topLevelItem(c)->child(n);
                const unsigned tag = static_cast<unsigned>(node->data(0, Qt::UserRole).toInt());
                QCOMPARE(!node->isHidden(), ravix::FilterMatches(tag, query.toStdString()));
            }
        // Enter chooses the first filter found, in the tree, and runs nothing.
        QTest::keyClick(ui.filterSearch, Qt::Key_Return);
        QCOMPARE(tree->currentItem(), ravix::gui::FirstFilterShown(tree));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
        QCOMPARE(wb.main.SelectedFilterIndex(), tree->currentItem()->data(0, Qt::UserRole).toInt());
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        // Ctrl+F from the tree goes back to the field; emptied, all is shown.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui.filterSearch));
        ui.filterSearch->clear();
        QCOMPARE(ravix::gui::FiltersShown(tree), all);
    }
};

QTEST_MAIN(LayoutTest)
#include "test_layout.moc"
