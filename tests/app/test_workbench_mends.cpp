// Faults found at a stop, each with what it does now: a category closed
// over the chosen filter, the recent list's keys, notices in the
// 640 x 480 window, Use filter taking the preview's work.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "app/actions.h"
#include "app/gui_test_util.h"
#include "app/recent_pictures.h"
#include "core/engine/region.h"

namespace {

const QString kSpillNotice = QStringLiteral(
    "Undo steps are kept in memory from now on: the temporary folder /nonexistent/ravix-no-such-dir does not exist.");

// A run whose undo step finds no temporary folder (the picture as loaded
// is the only step before it).
void RunWithNoTemporaryFolder(Workbench& wb) {
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/nonexistent/ravix-no-such-dir");
    wb.main.UndoSteps().SpillTo(0, std::size_t{1} << 30);
    RunFilter(wb, QStringLiteral("Lighten"), 1);
    saved.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved);
}

// A save whose Cancel is pressed while it is held on its thread.
void CancelledSave(Workbench& wb, const QString& path) {
    wb.seams.filesToSave << path;
    wb.seams.chosenPattern = QStringLiteral("*.png");
    wb.seams.holdFileWork = true;
    QTimer::singleShot(0, &wb.main, [&wb] {
        if (QTest::qWaitFor([&] { return wb.main.FileJobRunning(); }))
            wb.main.Controls().cancelFileJobButton->click();
        wb.seams.ReleaseFileWork();
    });
    wb.main.Controls().savePictureAsItem->trigger();
}

QByteArray Bytes(const ravix::Picture& p) {
    return QByteArray(reinterpret_cast<const char*>(p.data()), static_cast<qsizetype>(p.size()));
}

// What the window shows as its notice: at 640 x 480 the line over the name
// line, else the status line; empty when it shows none.
QString NoticeShown(Workbench& wb, const QString& notice) {
    const auto& ui = wb.main.Controls();
    if (wb.main.size() == QSize(640, 480)) {
        if (ui.statusLine->isVisible()) return QStringLiteral("status line shown");
        return ui.noticeLine->isVisible() ? ui.noticeLine->text() : QString();
    }
    if (ui.noticeLine->isVisible()) return QStringLiteral("notice line shown");
    return ui.statusLine->text() == notice ? notice : QString();
}

}  // namespace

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

    // ---- the preview applied ----

    // Use filter after the preview gives the bytes and the history line of
    // a run without one; it takes the preview's work when that was done for
    // the run's pixels (the whole picture or the selection), not when only
    // the view and its margin were.
    void applyingThePreviewTakesItsWork_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("zoomIn");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Blur x 3") << "Normal Blur" << 3 << false << 0 << true;
        QTest::newRow("KesAlg, zoomed in") << "KesAlg" << 1 << false << 3 << true;
        QTest::newRow("Lighten x 2 in a selection, zoomed in") << "Lighten" << 2 << true << 3 << true;
        QTest::newRow("Blur x 2, zoomed in: the view only") << "Normal Blur" << 2 << false << 3 << false;
    }

    void applyingThePreviewTakesItsWork() {
        QFETCH(QString, filter);
        QFETCH(int, times);
        QFETCH(bool, selected);
        QFETCH(int, zoomIn);
        QFETCH(bool, taken);
        OwnSettings own;
        const ravix::Region region{30, 40, 200, 120};
        QByteArray plain;
        QString plainLine;
        {
            Workbench wb;  // 640 x 480: no preview
            wb.Show();
            wb.main.resize(640, 480);
            QTRY_COMPARE(wb.main.size(), QSize(640, 480));
            LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
            QTRY_VERIFY(wb.ws->PictureLoaded);
            if (selected) wb.main.SetSelection(region);
            RunFilter(wb, filter, times);
            QVERIFY(!wb.main.ShownPreview());
            QCOMPARE(wb.main.PassesStarted(), static_cast<long long>(times));
            plain = Bytes(wb.ws->CurrentPicture);
            plainLine = wb.main.Controls().historyList->item(0)->text();
        }
        Workbench wb;
        wb.Show();
        wb.main.resize(1000, 800);
        QTRY_COMPARE(wb.main.size(), QSize(1000, 800));
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QTRY_VERIFY(wb.ws->PictureLoaded);
        if (selected) wb.main.SetSelection(region);
        for (int i = 0; i < zoomIn; ++i) wb.main.Controls().actions.Find(QStringLiteral("ZoomInItem"))->trigger();
        ClickTreeItem(wb.main.Controls().filterTree, filter);
        wb.main.Controls().repeatCount->setValue(times);
        wb.main.WaitForPreview();
        QTRY_VERIFY(wb.main.ShownPreview());
        wb.main.Controls().useFilterButton->click();
        QTRY_VERIFY(!wb.main.CalculationRunning());
        QCOMPARE(wb.main.PassesStarted(), taken ? 0LL : static_cast<long long>(times));
        QVERIFY(Bytes(wb.ws->CurrentPicture) != Bytes(wb.ws->LoadedPicture));
        QCOMPARE(Bytes(wb.ws->CurrentPicture), plain);
        QCOMPARE(wb.main.Controls().historyList->item(0)->text(), plainLine);
        // Its undo step is the run's.
        wb.main.Controls().undoItem->trigger();
        QCOMPARE(Bytes(wb.ws->CurrentPicture), Bytes(wb.ws->LoadedPicture));
        wb.main.Controls().redoItem->trigger();
        QCOMPARE(Bytes(wb.ws->CurrentPicture), plain);
    }

    // ---- notices ----

    // A notice is seen at both sizes: at 640 x 480 over the name line, all
    // its words within the line; it holds while the cursor moves, goes after
    // its time, and the classic frame is then as it was.
    void aNoticeIsSeenAtEverySize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("way");
        for (const QSize size : {QSize(640, 480), QSize(900, 640)})
            for (const char* way : {"spill", "save"})
                QTest::addRow("%s %dx%d", way, size.width(), size.height()) << size << QString::fromLatin1(way);
    }

    void aNoticeIsSeenAtEverySize() {
        QFETCH(QSize, size);
        QFETCH(QString, way);
        OwnSettings own;
        QTemporaryDir dir;
        Workbench wb;
        wb.Show();
        wb.main.resize(size);
        QTRY_COMPARE(wb.main.size(), size);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        QTRY_VERIFY(wb.ws->PictureLoaded);
        wb.main.UpdateStatusLine();
        const QImage before = wb.main.grab().toImage();
        QString notice = kSpillNotice;
        if (way == QStringLiteral("spill")) {
            RunWithNoTemporaryFolder(wb);
        } else {
            CancelledSave(wb, dir.filePath(QStringLiteral("p.png")));
            notice = QStringLiteral("Not saved: p.png is as it was");
        }
        QCOMPARE(NoticeShown(wb, notice), notice);
        const QLabel* line = wb.main.Controls().noticeLine;
        if (line->isVisible()) {
            const QRect name = wb.main.Controls().loadedNameLabel->geometry();
            QCOMPARE(line->geometry().bottom(), name.bottom());
            QCOMPARE(line->geometry().left(), name.left());
            QCOMPARE(line->width(), name.width());
            QVERIFY(line->height() >= line->heightForWidth(line->width()));
        }
        // The cursor moves (the status line follows it): the notice stays.
        wb.seams.clock += MainWindow::kNoticeSeconds - 0.5;
        wb.main.UpdateStatusLine();
        QCOMPARE(NoticeShown(wb, notice), notice);
        wb.seams.clock += 0.5;
        wb.main.UpdateStatusLine();
        QCOMPARE(NoticeShown(wb, notice), QString());
        if (way == QStringLiteral("save") && size == QSize(640, 480))
            QCOMPARE(wb.main.grab().toImage(), before);
    }
};

QTEST_MAIN(WorkbenchMendsTest)
#include "test_workbench_mends.moc"
