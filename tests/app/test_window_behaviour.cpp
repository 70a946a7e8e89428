// How the window behaves in use: the history's newest line in view, the
// title menu from every click and from the keyboard, which control owns
// Ctrl+Z and Space, "Use Filter" only when it can run, the About box's
// place, the palette found from any folder, messages and the recent list
// after a file is gone, the open dialog's type and size, and what the
// progress dialog and the zoom window do during a run.
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/gui_test_util.h"
#include "app/picture_widgets.h"
#include "app/recent_pictures.h"
#include "app/zoom_window.h"

namespace {

// The path is queued before the click, because the click is what makes the window ask for a file.
void Load(Workbench& wb, const QString& path) {
    wb.seams.filesToOpen << path;
    wb.main.Controls().loadButton->click();
}

// Selects the filter, sets the count, starts the run and keeps handling events until it has ended.
// A failed QTRY_VERIFY returns from this helper only, so the calling test goes on to its own
// checks.
void Run(Workbench& wb, const QString& filter, int times) {
    ClickTreeItem(wb.main.Controls().filterTree, filter);
    wb.main.Controls().repeatCount->setValue(times);
    wb.main.Controls().useFilterButton->click();
    QTRY_VERIFY(!wb.main.CalculationRunning());
}

// Keys reach the window's shortcuts only while it is the active one.
void Activate(Workbench& wb) {
    // Needed before a test sends keys to the window. A failed wait leaves only this helper.
    wb.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wb.main));
}

// Holds the worker after each pass's render until the test lets it go on,
// so a run is exactly as far as the test says, however busy the machine.
// It stops the worker only: the window's thread never waits for it.
struct SteppedSurface : ravix::ViewSurface {
    ravix::ViewSurface* inner = nullptr;
    std::mutex m;
    std::condition_variable cv;
    int allowed = 0;
    bool open = false;
    void PresentPictureView() override { inner->PresentPictureView(); }
    void PresentGraphView() override { inner->PresentGraphView(); }
    bool FrameWanted() override { return inner->FrameWanted(); }
    void FramesReady() override {
        inner->FramesReady();
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return open || allowed > 0; });
        if (!open) --allowed;
    }
    // `passes` more renders go through.
    void Allow(int passes) {
        std::lock_guard<std::mutex> lock(m);
        allowed += passes;
        cv.notify_all();
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

// Starts a 1000-pass run held after its first pass, calls `during` once the
// dialog shows that pass, then aborts it and waits for its end.
void DuringHeldRun(Workbench& wb, SteppedSurface& held, const std::function<void()>& during) {
    {
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        held.inner = wb.ws->ViewDC;
        wb.ws->ViewDC = &held;
    }
    ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
    wb.main.Controls().repeatCount->setValue(1000);
    bool started = false;
    QTimer::singleShot(0, &wb.progress, [&] {
        started = QTest::qWaitFor([&] { return wb.progress.progressBar->format() == QStringLiteral("Pass 1 of 1000"); });
        if (started) during();
        wb.progress.abortButton->click();
        held.Open();
    });
    wb.main.Controls().useFilterButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wb.main.CalculationRunning(), 50000);
    {
        std::lock_guard<std::mutex> lock(wb.ws->FrameLock);
        wb.ws->ViewDC = held.inner;
    }
    QVERIFY(started);
}

// The recent list is kept in the settings store and outlives a Workbench, so the tests that count
// or search its entries empty it before and after.
void ClearRecent() { QSettings(QStringLiteral("Ravix"), QStringLiteral("Ravix")).remove(QStringLiteral("recentFiles")); }

}  // namespace

class WindowBehaviourTest : public QObject {
    Q_OBJECT

private slots:
    // Relative file names resolve against the samples folder from here on.
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    // ---- history ----

    void historyShowsItsNewestLine() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        QListWidget* hist = wb.main.Controls().historyList;
        // Goes through the window's own method, so the list grows without any filter having to
        // run.
        for (int i = 1; i <= 23; ++i) wb.main.AddHistoryEntry(0, i);
        QApplication::processEvents();
        QCOMPARE(hist->count(), 23);
        // Items count from 0, so 22 is the 23rd. visualItemRect is in viewport coordinates, and
        // contains() wants the whole rectangle inside, so a line that is half scrolled away or too
        // wide fails.
        QVERIFY(hist->viewport()->rect().contains(hist->visualItemRect(hist->item(22))));
        // A line too long for the list is shortened; its tooltip has it whole.
        wb.ws->History.Append("Marr-Hildreth x 1000");
        // This line was appended to the document's history, not through the window, and the list
        // must have followed at once: no events are processed in between.
        QCOMPARE(hist->item(23)->toolTip(), QStringLiteral("Marr-Hildreth x 1000"));
        QVERIFY(hist->viewport()->rect().contains(hist->visualItemRect(hist->item(23))));
    }

    // ---- title menu ----

    void titleMenuOpensOnEveryClick() {
        Workbench wb;
        wb.Show();
        QMenu* menu = wb.main.Controls().titleMenu;
        // Counts openings, which visibility alone would not show: a menu that just stayed open
        // would look the same.
        QSignalSpy shown(menu, &QMenu::aboutToShow);
        QWindow* window = wb.main.windowHandle();
        const QPoint icon = wb.main.Controls().menuImage->geometry().center();
        // Through the window, as the platform delivers them: a click while the
        // menu is open first reaches the menu.
        for (int i = 1; i <= 6; ++i) {
            QTest::mouseClick(window, Qt::LeftButton, {}, icon);
            // The count must rise by one with each click. A click that merely closed the open menu
            // would leave it at i - 1 and time out.
            QTRY_COMPARE(shown.count(), i);
            QTRY_VERIFY(menu->isVisible());
        }
        menu->hide();
        // The clicks follow each other quickly enough to look like double-clicks, and still none
        // of them may quit.
        QCOMPARE(wb.seams.quits, 0);
    }

    void titleMenuKeys_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("F10") << QKeySequence(Qt::Key_F10);
        QTest::newRow("Menu") << QKeySequence(Qt::Key_Menu);
        QTest::newRow("Alt+Space") << QKeySequence(Qt::ALT | Qt::Key_Space);
    }

    void titleMenuKeys() {
        QFETCH(QKeySequence, keys);
        Workbench wb;
        wb.Show();
        Activate(wb);
        // Focus sits in a child control, so the keys must work from inside the window and not only
        // from its frame.
        wb.main.Controls().filterTree->setFocus();
        QMenu* menu = wb.main.Controls().titleMenu;
        QTest::keySequence(&wb.main, keys);
        QTRY_VERIFY(menu->isVisible());
        // Opened from the keyboard, the menu must already have an active entry, so that the arrow
        // keys and Enter have a place to start.
        QCOMPARE(menu->activeAction(), wb.main.Controls().minimizeItem);
        menu->hide();
    }

    void everyMenuCommandHasAKey() {
        ClearRecent();
        // Remembered before the Workbench is built, so that its recent menu holds exactly one
        // entry without the menu being opened first.
        ravix::gui::RememberRecentPicture(SamplePath("PORTRAIT.VGA"));
        Workbench wb;
        const QList<QAction*> items = wb.main.Controls().titleMenu->actions();
        for (QAction* a : items) {
            // Separators do nothing, and an entry with a submenu only opens it, so neither needs a
            // key.
            if (a->isSeparator() || a->menu()) continue;
            QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
        }
        const QList<QAction*> recent = wb.main.Controls().recentMenu->actions();
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
        // The keys work with the menu closed: Ctrl+1 opens the newest.
        wb.Show();
        Activate(wb);
        QTest::keySequence(&wb.main, QKeySequence(QStringLiteral("Ctrl+1")));
        QTRY_VERIFY(wb.ws->PictureLoaded);
        ClearRecent();
    }

    // ---- keys that belong to the workbench, and Space ----

    void undoKeysWorkFromEveryControl_data() {
        // The values are object names, which the test looks up with findChild.
        QTest::addColumn<QString>("control");
        QTest::newRow("repeat count") << "FilterTimes";
        QTest::newRow("tree") << "TreeView1";
        QTest::newRow("history") << "FHist";
        QTest::newRow("script") << "Script";
    }

    void undoKeysWorkFromEveryControl() {
        QFETCH(QString, control);
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // Kept for comparison: one Ctrl+Z must lead back to this picture, across all three passes
        // of the run.
        const ravix::Picture start = wb.ws->CurrentPicture;
        Run(wb, QStringLiteral("Lighten"), 3);
        const ravix::Picture after = wb.ws->CurrentPicture;
        Activate(wb);
        auto* w = wb.main.findChild<QWidget*>(control);
        QVERIFY(w);
        w->setFocus();
        if (auto* box = qobject_cast<QSpinBox*>(w)) QTest::keyClicks(box, QStringLiteral("7"));  // text the box could undo
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        // Checked without waiting, so undo has to be finished by the time the key event returns.
        QVERIFY(wb.ws->CurrentPicture == start);
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(wb.ws->CurrentPicture == after);
    }

    void spaceOpensTheZoomWindowOnlyFromTheView() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        Activate(wb);
        // The tree's type-ahead keeps its Space.
        wb.main.Controls().filterTree->setFocus();
        QTest::keyClick(wb.main.Controls().filterTree, Qt::Key_Space);
        QVERIFY(!wb.main.zoomWindow());
        // A cancelled load dialog: Space does not bring it back.
        wb.main.Controls().skinImage->setFocus();
        const int asked = wb.seams.openFilters.size();
        QTest::mouseClick(wb.main.Controls().loadButton, Qt::LeftButton);
        QCOMPARE(wb.seams.openFilters.size(), asked + 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(wb.seams.openFilters.size(), asked + 1);
        // In the view Space opens the zoom window.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(wb.main.Controls().skinImage));
        QVERIFY(wb.main.zoomWindow() && wb.main.zoomWindow()->isVisible());
    }

    // ---- Use Filter, the About box, the version ----

    void useFilterOnlyWhenItCanRun() {
        Workbench wb;
        wb.Show();
        QPushButton* use = wb.main.Controls().useFilterButton;
        QVERIFY(!use->isEnabled());  // no picture, nothing chosen
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        QVERIFY(!use->isEnabled());  // still no picture
        Load(wb, SamplePath("PORTRAIT.VGA"));
        // The filter chosen before the load still counts, so loading alone enables the button.
        QVERIFY(use->isEnabled());
        QVERIFY(wb.main.Controls().useFilterItem->isEnabled());
        QTreeWidgetItem* node = TreeItem(wb.main.Controls().filterTree, QStringLiteral("Lighten"));
        // Clicking the parent node moves the selection from the filter to its category, which
        // cannot be run.
        QTest::mouseClick(wb.main.Controls().filterTree->viewport(), Qt::LeftButton, {},
                          ShowTreeItem(wb.main.Controls().filterTree, node->parent()));
        QVERIFY(!use->isEnabled());  // a category
        QVERIFY(!wb.main.Controls().useFilterItem->isEnabled());
    }

    void aboutBoxOpensCentredOnTheWindow() {
        Workbench wb;
        wb.Show();
        // Moved by an uneven amount, so a box centred on the screen or on the window's first place
        // would not pass by chance.
        wb.main.move(wb.main.pos() + QPoint(37, 21));
        QPoint centre;
        // Queued before the box is opened, because trigger() comes back only once the box is
        // closed. The position is read inside the box's own event loop, which the click on OK then
        // ends.
        QTimer::singleShot(0, &wb.about, [&] {
            centre = wb.about.geometry().center();
            wb.about.okButton->click();
        });
        wb.main.Controls().aboutItem->trigger();
        QCOMPARE(centre, wb.main.geometry().center());
    }

    // ---- palette ----

    void installedPaletteServesFromAnyFolder() {
        QTemporaryDir empty;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(empty.path()));
        // Set only around the construction below, which is when the palette is looked for. Being
        // static, it would otherwise carry over into later tests.
        FakeSeams::installedPalette = SamplePath("GRAY2.PAL");
        auto wb = std::make_unique<Workbench>();
        FakeSeams::installedPalette.clear();
        // The folder is restored before the first check, so a failure cannot leave the following
        // tests in the empty one.
        QDir::setCurrent(previous);
        QVERIFY(wb->seams.errorBoxes.isEmpty());
        QVERIFY(wb->ws->GreyLut[255] != 0);
    }

    // ---- files that are gone ----

    void aGoneRecentPictureLeavesTheListAndIsNamed() {
        ClearRecent();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("GONE.VGA"));
        QVERIFY(QFile::copy(SamplePath("PORTRAIT.VGA"), path));
        Workbench wb;
        // A successful open is what puts the path on the recent list.
        QVERIFY(wb.main.OpenPictureFile(path));
        QVERIFY(ravix::gui::RecentPictures().contains(path));
        QVERIFY(QFile::remove(path));
        // The second attempt must report failure, show one message ending with the path on its own
        // line, and drop the entry.
        QVERIFY(!wb.main.OpenPictureFile(path));
        QCOMPARE(wb.seams.messages.size(), 1);
        QVERIFY2(wb.seams.messages[0].endsWith(QStringLiteral("\n") + path), qPrintable(wb.seams.messages[0]));
        QVERIFY(!ravix::gui::RecentPictures().contains(path));
        ClearRecent();
    }

    // ---- the open dialog ----

    void openDialogRemembersTheTypeAndFitsTheScreen() {
        ravix::gui::QtUiSeams seams;
        // The middle type holds 60 patterns of 15 characters, 959 with the semicolons between
        // them, so a type box sized by its text would be wider than the screen.
        const QString filter = QStringLiteral("VGA-Files|*.VGA|Pictures|") +
                               QStringList(QList<QString>(60, QStringLiteral("*.longextension"))).join(';') +
                               QStringLiteral("|All Files...|*.*");
        seams.StartIn(QStringLiteral(RAVIX_SAMPLES_DIR));
        QString typeSeen;
        QSize dialogSize, typesSize, typesWanted;
        int columnsWidth = 0, columnsRoom = 0;
        auto answer = [&](bool choose) {
            // `choose` is captured by value because answer() has returned by the time the timer
            // fires. The locals captured by reference live until the test ends.
            QTimer::singleShot(0, [&, choose] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;  // the dialog stays open: the test times out
                // Read before another type is selected, so it shows what the dialog opened with.
                typeSeen = dialog->selectedNameFilter();
                dialogSize = dialog->size();
                if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                    typesSize = types->size();
                    typesWanted = types->sizeHint();
                }
                // The detail view's columns, all of them within its width.
                dialog->setViewMode(QFileDialog::Detail);
                // Gives the detail view time to lay out its columns before they are measured.
                QTest::qWait(50);
                if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                    // The header's length is the sum of its column widths, so more than the
                    // viewport's width would mean scrolling sideways.
                    columnsWidth = tree->header()->length();
                    columnsRoom = tree->viewport()->width();
                }
                // The types count from 0, so 2 is "All Files...", the one the second dialog must
                // open with.
                if (choose) dialog->selectNameFilter(dialog->nameFilters().value(2));
                dialog->selectFile(SamplePath("PORTRAIT.VGA"));
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QStringLiteral("PORTRAIT.VGA"));
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        answer(true);
        QVERIFY(!seams.OpenFile(nullptr, filter, QStringLiteral("VGA")).isEmpty());
        QVERIFY(typeSeen.startsWith(QStringLiteral("VGA-Files")));
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY(dialogSize.width() <= room.width() && dialogSize.height() <= room.height());
        QVERIFY(typesSize.width() < dialogSize.width());
        QVERIFY2(typesWanted.width() <= room.width(), qPrintable(QString::number(typesWanted.width())));
        QVERIFY(columnsRoom > 0);
        QVERIFY2(columnsWidth <= columnsRoom, qPrintable(QStringLiteral("%1 > %2").arg(columnsWidth).arg(columnsRoom)));
        // The second dialog leaves the type alone. The same seams object must still know the one
        // chosen in the first.
        answer(false);
        QVERIFY(!seams.OpenFile(nullptr, filter, QStringLiteral("VGA")).isEmpty());
        QVERIFY2(typeSeen.startsWith(QStringLiteral("All Files")), qPrintable(typeSeen));
    }

    // ---- during a run ----

    void progressShowsThePassAndTheTimeLeft() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        SteppedSurface held;
        QString early, late;
        DuringHeldRun(wb, held, [&] {
            early = wb.progress.progressBar->format();
            // Four seconds for eight passes: half a second each for the 992 to come.
            wb.seams.clock += 4.0;
            held.Allow(8);
            const QString expected = QStringLiteral("Pass 9 of 1000, about 8 min 16 s left");
            (void)QTest::qWaitFor([&] { return wb.progress.progressBar->format() == expected; });
            late = wb.progress.progressBar->format();
        });
        QCOMPARE(early, QStringLiteral("Pass 1 of 1000"));
        QCOMPARE(late, QStringLiteral("Pass 9 of 1000, about 8 min 16 s left"));
        QVERIFY(wb.progress.progressBar->isTextVisible());
    }

    void zoomWindowPansDuringARun() {
        Workbench wb;
        wb.Show();
        Load(wb, SamplePath("PORTRAIT.VGA"));
        wb.main.Controls().zoomItem->trigger();
        ravix::gui::ZoomWindow* zoom = wb.main.zoomWindow();
        QVERIFY(zoom);
        QVERIFY(QTest::qWaitForWindowExposed(zoom));
        QWindow* window = zoom->windowHandle();
        const QPoint at = zoom->Canvas()->mapTo(zoom, zoom->Canvas()->rect().center());
        double before = 0, after = 0;
        const int asked = wb.seams.openFilters.size();
        SteppedSurface held;
        DuringHeldRun(wb, held, [&] {
            // The window itself takes no commands meanwhile.
            QTest::mouseClick(wb.main.windowHandle(), Qt::LeftButton, {},
                              wb.main.Controls().loadButton->geometry().center());
            before = zoom->Mapping().offsetX;
            // Through the window, where a modal dialog would stop them.
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTest::mouseMove(window, at + QPoint(40, 0));
            QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(40, 0));
            after = zoom->Mapping().offsetX;
        });
        QCOMPARE(after - before, 40.0);
        QCOMPARE(wb.seams.openFilters.size(), asked);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(WindowBehaviourTest)
#include "test_window_behaviour.moc"
