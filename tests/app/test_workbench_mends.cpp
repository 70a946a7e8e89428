// Faults found at a stop, each with what it does now: a category closed
// over the chosen filter, the recent list's keys, notices in the
// 640 x 480 window.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/actions.h"
#include "app/gui_test_util.h"
#include "app/recent_pictures.h"

class WorkbenchMendsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    // ---- the filter tree ----

    // Lighten chosen, then its category closed by its arrow: the category
    // is the choice and no key or button runs a filter.
    void aCategoryClosedOverTheChosenFilterRunsNothing_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("button") << "button";
        QTest::newRow("F5") << "F5";
        QTest::newRow("Return") << "Return";
        QTest::newRow("title menu") << "title menu";
    }

    void aCategoryClosedOverTheChosenFilterRunsNothing() {
        QFETCH(QString, way);
        Workbench wb;
        wb.Show();
        ActivateMain(wb);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QTRY_VERIFY(wb.ws->PictureLoaded);
        QTreeWidget* tree = wb.main.Controls().filterTree;
        ClickTreeItem(tree, QStringLiteral("Lighten"));
        QTreeWidgetItem* category = TreeItem(tree, QStringLiteral("Lighten"))->parent();
        const QRect row = tree->visualItemRect(category);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.left() - tree->indentation() / 2, row.center().y()));
        QVERIFY(!category->isExpanded());
        QCOMPARE(tree->currentItem(), category);
        QCOMPARE(wb.main.SelectedFilterIndex(), -1);
        QVERIFY(!wb.main.Controls().useFilterButton->isEnabled());

        const QByteArray before(reinterpret_cast<const char*>(wb.ws->CurrentPicture.data()),
                                static_cast<qsizetype>(wb.ws->CurrentPicture.size()));
        tree->setFocus();
        if (way == QStringLiteral("button")) wb.main.Controls().useFilterButton->click();
        if (way == QStringLiteral("F5")) QTest::keyClick(tree, Qt::Key_F5);
        if (way == QStringLiteral("Return")) QTest::keyClick(tree, Qt::Key_Return);
        if (way == QStringLiteral("title menu")) {
            emit wb.main.Controls().titleMenu->aboutToShow();
            wb.main.Controls().useFilterItem->trigger();
        }
        QVERIFY(!wb.main.CalculationRunning());
        QCOMPARE(wb.main.Controls().historyList->count(), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(wb.ws->CurrentPicture.data()),
                            static_cast<qsizetype>(wb.ws->CurrentPicture.size())),
                 before);
    }

    // Opened again and the filter clicked, it runs as before.
    void aFilterChosenAgainAfterItsCategoryClosedRuns() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QTRY_VERIFY(wb.ws->PictureLoaded);
        QTreeWidget* tree = wb.main.Controls().filterTree;
        ClickTreeItem(tree, QStringLiteral("Lighten"));
        tree->collapseItem(TreeItem(tree, QStringLiteral("Lighten"))->parent());
        QCOMPARE(wb.main.SelectedFilterIndex(), -1);
        RunFilter(wb, QStringLiteral("Lighten"), 1);
        QCOMPARE(wb.main.Controls().historyList->count(), 1);
        QCOMPARE(wb.main.Controls().historyList->item(0)->text(), QStringLiteral("Lighten x 1"));
    }

    // ---- the recent pictures ----

    // A key for each entry the list holds, and the keys table says so.
    void everyRecentEntryHasItsKeyAndNoKeyIsLeftOver() {
        QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).remove(QStringLiteral("recentFiles"));
        const ravix::gui::ActionRow* row = ravix::gui::FindActionRow(QStringLiteral("RecentMenu"));
        QVERIFY(row);
        const int n = ravix::gui::kRecentPictureCount;
        QCOMPARE(ravix::gui::ActionKeysText(*row), QStringLiteral("Ctrl+1 ... Ctrl+%1").arg(n));

        QTemporaryDir dir;
        for (int i = 0; i < n + 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.vga").arg(i));
            QVERIFY(QFile::copy(SamplePath("PORTRAIT.VGA"), path));
            ravix::gui::RememberRecentPicture(path);
        }
        Workbench wb;
        emit wb.main.Controls().recentMenu->aboutToShow();
        const QList<QAction*> items = wb.main.Controls().recentMenu->actions();
        QCOMPARE(items.size(), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(items[i]->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).remove(QStringLiteral("recentFiles"));
    }
};

QTEST_MAIN(WorkbenchMendsTest)
#include "test_workbench_mends.moc"
