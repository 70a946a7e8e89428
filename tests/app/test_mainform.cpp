// The main window as the user sees it: controls, title bar, hit test,
// start-up with and without a palette, the two views.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "app/hit_test.h"
#include "app/gui_test_util.h"
#include "core/version.h"
#include "core/engine/catalogue.h"

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots and runs none of them if it fails. Start-up
    // looks for its palette in the current directory, so the samples directory must be set before
    // a Workbench is built.
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void windowIsBorderless640x480() {
        Workbench wb;
        wb.Show();
        // What the task bar and the minimised icon show: the application title.
        QCOMPARE(wb.main.windowTitle(), QStringLiteral("Ravix"));
        // The native window exists only once the widget has been shown. A failed QVERIFY returns
        // from the test, so the next line cannot use a null handle.
        QVERIFY(wb.main.windowHandle());
        QCOMPARE(wb.main.windowHandle()->title(), QStringLiteral("Ravix"));
        QVERIFY(wb.main.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(wb.main.size(), QSize(640, 480));
        // It opens at 640 x 480, its least size, and may grow.
        QCOMPARE(wb.main.minimumSize(), QSize(640, 480));
        QVERIFY(wb.main.maximumSize().width() > 640 && wb.main.maximumSize().height() > 480);
        QCOMPARE(wb.main.font().pixelSize(), 11);
        // These are the families asked for, not the font the platform finds, so the check holds on
        // machines without that font. value(0) gives an empty string for an empty list.
        QCOMPARE(wb.main.font().families().value(0), QStringLiteral("MS Sans Serif"));
        // No box means that start-up found its palette in the samples directory.
        QVERIFY(wb.seams.errorBoxes.isEmpty());
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("visible");
        auto row = [](const char* name, const char* kind, QRect geometry, const QString& caption, const char* hint,
                      bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << geometry << caption
                                << QString::fromLatin1(hint) << visible;
        };
        const QString none;
        row("Image1", "SkinView", QRect(0, 0, 640, 480), none, "");
        row("TitleBar", "PictureButton", QRect(5, 5, 632, 20), none, "");
        row("MiniImg", "PictureButton", QRect(585, 5, 20, 20), none, "Minimize window");
        row("CloseImg", "PictureButton", QRect(608, 5, 20, 20), none, "Close program (Ctrl+Q)");
        row("TitleImg", "PictureButton", QRect(8, 5, 20, 20), none, "");
        row("PasteImg", "PictureButton", QRect(355, 25, 250, 19), none, "", false);
        row("FilterList", "QListWidget", QRect(24, 48, 153, 241), none, "", false);
        row("LoadFileBtn", "QPushButton", QRect(18, 329, 75, 25), "&Load file", "Load graphics file (Ctrl+O)");
        row("FHist", "QListWidget", QRect(248, 360, 100, 105), none, "Filter history");
        row("ResetBtn", "QPushButton", QRect(18, 361, 75, 25), "&Reset picture", "Reset picture");
        row("UseFilterBtn", "QPushButton", QRect(18, 385, 75, 25), "&Use Filter", "Use selected filter (Enter, F5)");
        row("FilterTimes", "QSpinBox", QRect(248, 328, 100, 22), "1", "Times to execute filter");
        row("ClearHistBtn", "QPushButton", QRect(18, 417, 75, 25), "&Clear History", "Clear filter history");
        row("Panel1", "QFrame", QRect(356, 264, 267, 201), none, "");
        row("TreeView1", "QTreeWidget", QRect(96, 328, 148, 137), none, "List of available filters");
        row("LoadedName", "QLabel", QRect(16, 304, 332, 17), "No file loaded...", "Currently loaded file");
        row("GroupBox1", "QGroupBox", QRect(8, 8, 249, 185), " Script Mode ", "");
        row("Script", "QListWidget", QRect(8, 16, 137, 137), none, "Currently used script");
        row("RunScriptBtn", "QPushButton", QRect(152, 16, 89, 25), "&Execute script", "Execute current script");
        row("LoadScriptBtn", "QPushButton", QRect(152, 104, 89, 25), "Load &script", "Load script from file");
        row("SaveScriptBtn", "QPushButton", QRect(152, 128, 89, 25), "Save scri&pt ", "Save script to file");
        row("EraseScriptbtn", "QPushButton", QRect(152, 48, 89, 25), "&Delete filter", "Delete filter from script");
        row("ScriptReset", "QCheckBox", QRect(8, 160, 209, 17), "Reset picture before script-execution", "");
        row("ClrScriptBtn", "QPushButton", QRect(152, 72, 89, 25), "Cle&ar script", "Clear script items");
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, visible);
        Workbench wb;
        wb.Show();
        // The search goes through all levels of children and gives null for an unknown name, hence
        // the check before the first use.
        auto* w = wb.main.findChild<QWidget*>(name);
        QVERIFY(w);
        // The meta-object names the exact class, so even a subclass with its own Q_OBJECT would
        // fail here.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->toolTip(), hint);
        // isVisible() is true only when every ancestor is shown too, which is why the window is
        // shown first.
        QCOMPARE(w->isVisible(), visible);
        // Each cast gives null for a widget of another kind, so a row gets only the checks that
        // suit its class.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), caption);
        if (auto* l = qobject_cast<QLabel*>(w); l && !caption.isNull()) QCOMPARE(l->text(), caption);
        if (auto* g = qobject_cast<QGroupBox*>(w)) QCOMPARE(g->title(), caption);
        if (auto* s = qobject_cast<QSpinBox*>(w)) {
            QCOMPARE(s->text(), caption);
            QCOMPARE(s->minimum(), 1);
            QCOMPARE(s->maximum(), 1000);
        }
        if (auto* c = qobject_cast<QCheckBox*>(w)) QVERIFY(c->isChecked());
    }

    void titleLabelIsBoldAndTakesNoMouse() {
        Workbench wb;
        auto* label = wb.main.findChild<QLabel*>(QStringLiteral("Label2"));
        QVERIFY(label);
        // The literal pins the release and the next check ties it to the build, so a new kVersion
        // needs a change here as well.
        QCOMPARE(label->text(), QStringLiteral("Ravix v2.1"));
        // The version --version prints, from the build.
        QCOMPARE(label->text(), QStringLiteral("Ravix v") + QString::fromLatin1(ravix::kVersion));
        QCOMPARE(wb.about.titleLabel->text(), label->text());
        QCOMPARE(label->pos(), QPoint(33, 8));
        QVERIFY(label->font().bold());
        // Mouse events pass through to the widget underneath. titleBarDragMovesWindow() relies on
        // this for both the label and the title bar picture.
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(wb.main.Controls().titleBar->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Follows Qt's focus chain, which is a ring, once round from the filter list and notes the
    // expected names in the order they turn up. A widget missing from the ring leaves the result
    // short.
    void tabOrder() {
        Workbench wb;
        const QStringList expected{"FilterList",   "LoadFileBtn",   "FHist",          "ResetBtn",
                                   "UseFilterBtn", "FilterTimes",   "ClearHistBtn",   "Script",
                                   "RunScriptBtn", "LoadScriptBtn", "SaveScriptBtn",  "EraseScriptbtn",
                                   "ScriptReset",  "ClrScriptBtn",  "TreeView1"};
        QStringList chain;
        QWidget* w = wb.main.Controls().filterList;
        // The test has to come after the step: start and end are the same widget, so a plain while
        // loop would stop at once.
        do {
            // The ring also holds widgets outside the list, such as the window itself, and these
            // are passed over.
            if (expected.contains(w->objectName()) && !chain.contains(w->objectName())) chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != wb.main.Controls().filterList);
        QCOMPARE(chain, expected);
    }

    void catalogueTreeAndNameTable() {
        Workbench wb;
        QTreeWidget* tree = wb.main.Controls().filterTree;
        QVERIFY(tree->isHeaderHidden());
        QCOMPARE(tree->indentation(), 19);
        QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
        const QStringList categories{"Smoothing", "Kantenextraktion", "Thresholding", "Sonstiges"};
        // Together 4 + 7 + 2 + 9 = 22 entries, fewer than the 39 rows of the name table checked
        // below.
        const QList<int> counts{4, 7, 2, 9};
        QCOMPARE(tree->topLevelItemCount(), 5);  // the four, then "More filters"
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(tree->topLevelItem(c)->text(0), categories[c]);
            // A category carries -1 because 0 is a real filter tag, that of Normal Blur. It also
            // shows that the role was set, since missing data would read as 0.
            QCOMPARE(tree->topLevelItem(c)->data(0, Qt::UserRole).toInt(), -1);
            QCOMPARE(tree->topLevelItem(c)->childCount(), counts[c]);
        }
        // Tags are not positions in the tree: Marr-Hildreth has 33. Gaussian Blur has 23, the row
        // at which the name table holds its German name.
        const struct {
            const char* text;
            int tag;
        } nodes[] = {{"Normal Blur", 0}, {"Gaussian Blur", 23}, {"Hex&Vex", 4},   {"Marr-Hildreth", 33},
                     {"ThresWin", 30},   {"Kontrast", 27},      {"HVM-Relief", 14}};
        for (const auto& n : nodes) {
            QTreeWidgetItem* item = TreeItem(tree, QString::fromUtf8(n.text));
            QVERIFY2(item, n.text);
            QCOMPARE(item->data(0, Qt::UserRole).toInt(), n.tag);
            QCOMPARE(item->childCount(), 0);
        }
        QCOMPARE(wb.main.Controls().filterList->count(), 39);
        // Rows count from 0, so 38 is the last of 39. Inserting a name in the middle would shift
        // the rows after it.
        QCOMPARE(wb.main.Controls().filterList->item(23)->text(), QStringLiteral("Gaußfilter"));
        QCOMPARE(wb.main.Controls().filterList->item(38)->text(), QStringLiteral("Hurst Operator"));
    }

    // Far edges count as inside. The title bar starts at 5 and is 632 wide, so x = 637 still hits
    // and 638 does not; QRect::contains() would already stop at 636.
    void hitTest_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");
        const int caption = ravix::gui::kHitCaption, client = ravix::gui::kHitClient;
        QTest::newRow("title bar top left") << QPoint(5, 5) << caption;
        QTest::newRow("title bar bottom right") << QPoint(637, 25) << caption;
        QTest::newRow("left of title bar") << QPoint(4, 5) << client;
        QTest::newRow("below title bar") << QPoint(5, 26) << client;
        // The button spans 585 to 585 + 20 = 605 and the close button starts at 608, which leaves
        // 606 and 607 as caption between them.
        QTest::newRow("MiniImg right edge") << QPoint(605, 15) << client;
        QTest::newRow("between buttons") << QPoint(606, 15) << caption;
        QTest::newRow("right of CloseImg") << QPoint(629, 15) << caption;
        QTest::newRow("beyond title bar") << QPoint(638, 15) << client;
        QTest::newRow("title label") << QPoint(33, 8) << caption;
        QTest::newRow("TitleImg") << QPoint(28, 25) << client;
        QTest::newRow("CloseImg") << QPoint(608, 5) << client;
    }

    // HitTest() works on window coordinates alone, so no Workbench is needed.
    void hitTest() {
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        QCOMPARE(ravix::gui::HitTest(point.x(), point.y()), expected);
    }

    // The points come from hitTest_data(): those that count as caption there must move the window,
    // the client ones must not.
    void titleBarDragMovesWindow_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        QTest::newRow("(5, 5)") << QPoint(5, 5) << true;
        QTest::newRow("(637, 25)") << QPoint(637, 25) << true;
        QTest::newRow("title label (33, 8)") << QPoint(33, 8) << true;
        QTest::newRow("(4, 5)") << QPoint(4, 5) << false;
        QTest::newRow("(5, 26)") << QPoint(5, 26) << false;
    }

    void titleBarDragMovesWindow() {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        Workbench wb;
        wb.Show();
        const QPoint start = wb.main.pos();
        QWidget* target = wb.main.childAt(press);
        // childAt() skips widgets that are transparent to the mouse. The skin picture lies at (0,
        // 0), so a window point can be used unchanged as a point within it below.
        QCOMPARE(target, static_cast<QWidget*>(wb.main.Controls().skinImage));  // pictures and label let it through
        const QPoint delta(30, 20);
        QTest::mousePress(target, Qt::LeftButton, {}, press);
        DragTo(target, press + delta);
        QTest::mouseRelease(target, Qt::LeftButton, {}, press + delta);
        // A caption press shifts the window by exactly the drag, 30 right and 20 down; any other
        // press leaves it in place.
        QCOMPARE(wb.main.pos(), moves ? start + delta : start);
        // Whichever way the press was taken, it must not leave a line drag running in the
        // workspace.
        QVERIFY(!wb.ws->LineDragActive);
    }

    void titleIconOpensPopupBelowIt() {
        Workbench wb;
        wb.Show();
        QTest::mouseClick(wb.main.Controls().menuImage, Qt::LeftButton, {}, QPoint(10, 10));
        // The menu need not be up when the click returns, so this polls for it.
        QTRY_VERIFY(wb.main.Controls().titleMenu->isVisible());
        // The icon sits at (8, 5) and is 20 high, so its lower left corner is (8, 25). The menu
        // position is in screen coordinates, hence the added window position.
        QCOMPARE(wb.main.Controls().titleMenu->pos(), wb.main.pos() + QPoint(8, 25));
        const QList<QAction*> items = wb.main.Controls().titleMenu->actions();
        // Checked first, because the fixed indices below reach up to 16.
        QCOMPARE(items.size(), 17);
        QCOMPARE(items[0]->text(), QStringLiteral("Mi&nimize"));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QStringLiteral("&Close"));
        QCOMPARE(items[3]->text(), QStringLiteral("&About"));
        // Then the additions, each with the key it answers to.
        QVERIFY(items[4]->isSeparator());
        QCOMPARE(items[5]->text(), QStringLiteral("&Open picture..."));
        QCOMPARE(items[6]->menu(), wb.main.Controls().recentMenu);
        QCOMPARE(items[6]->text(), QStringLiteral("&Recent pictures"));
        QCOMPARE(items[7]->text(), QStringLiteral("&Use filter"));
        QCOMPARE(items[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(items[3]->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(items[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        // Only the first key is compared, so the action may have more; value(0) gives an empty
        // sequence if there is none.
        QCOMPARE(items[7]->shortcuts().value(0), QKeySequence(Qt::Key_F5));
        // The workbench's commands follow, with their keys.
        QVERIFY(items[8]->isSeparator());
        QCOMPARE(items[9]->text(), QStringLiteral("&Undo"));
        QCOMPARE(items[9]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(items[10]->text(), QStringLiteral("&Redo"));
        // The order matters, as the first sequence is the action's primary shortcut.
        QCOMPARE(items[10]->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
        QVERIFY(items[11]->isSeparator());
        QCOMPARE(items[12]->text(), QStringLiteral("&Save picture"));
        QCOMPARE(items[12]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(items[13]->text(), QStringLiteral("Save picture &as..."));
        QCOMPARE(items[13]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(items[14]->text(), QStringLiteral("Export &histogram..."));
        QCOMPARE(items[15]->text(), QStringLiteral("Export &brightness run..."));
        QCOMPARE(items[16]->text(), QStringLiteral("&Zoom window"));
        QCOMPARE(items[16]->shortcut(), QKeySequence(Qt::Key_Space));
        // Nothing loaded: nothing to undo, save or export.
        for (int i : {9, 10, 12, 13, 14, 15}) QVERIFY2(!items[i]->isEnabled(), qPrintable(items[i]->text()));
        QVERIFY(items[16]->isEnabled());
        QVERIFY(!items[0]->icon().isNull());
        wb.main.Controls().titleMenu->hide();
        // A single click on the icon must not quit, while a double click does, as the next test
        // shows.
        QCOMPARE(wb.seams.quits, 0);
    }

    void closeCommandsEndTheProgram() {
        Workbench wb;
        wb.Show();
        QTest::mouseClick(wb.main.Controls().closeImage, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(wb.seams.quits, 1);
        wb.main.Controls().closeItem->trigger();
        QCOMPARE(wb.seams.quits, 2);
        QTest::mouseDClick(wb.main.Controls().menuImage, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(wb.seams.quits, 3);
        // The double click stopped the wait for a single click's menu: none opens.
        auto* menuDelay = wb.main.findChild<QTimer*>(QStringLiteral("TitleMenuDelay"));
        QVERIFY(menuDelay);
        QVERIFY(!menuDelay->isActive());
        QVERIFY(!wb.main.Controls().titleMenu->isVisible());
    }

    void minimise() {
        Workbench wb;
        wb.Show();
        QTest::mouseClick(wb.main.Controls().minimizeImage, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(wb.main.isMinimized());
        // Restoring the window first keeps the last check from passing on the state left by the
        // click. The window system may change the state late, so all three checks poll.
        wb.main.showNormal();
        QTRY_VERIFY(!wb.main.isMinimized());
        wb.main.Controls().minimizeItem->trigger();
        QTRY_VERIFY(wb.main.isMinimized());
    }

    void aboutBox() {
        Workbench wb;
        wb.Show();
        QCOMPARE(wb.about.windowTitle(), QStringLiteral("About..."));
        QCOMPARE(wb.about.size(), QSize(234, 154));
        QCOMPARE(wb.about.okButton->text(), QStringLiteral("OK"));
        bool wasShown = false;
        // Queued before the trigger, because the trigger blocks while the box is open; the timer
        // then fires inside the box's own event loop and closes it.
        QTimer::singleShot(0, &wb.about, [&] {
            // Kept for a check outside: a QVERIFY in here would leave only the lambda, and the box
            // would stay open.
            wasShown = wb.about.isVisible();
            wb.about.okButton->click();
        });
        wb.main.Controls().aboutItem->trigger();  // returns when OK closes the modal box
        QVERIFY(wasShown);
        QCOMPARE(wb.about.result(), int(QDialog::Accepted));
        QVERIFY(!wb.about.isVisible());
    }

    void missingPaletteIsReportedAndStartGoesOn() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QString previous = QDir::currentPath();
        // The switch must come before the Workbench, which looks for the palette as it is built.
        // The old directory is put back before the results are checked, so a failure cannot leave
        // later tests in the empty one.
        QVERIFY(QDir::setCurrent(empty.path()));
        // Read back rather than taken from empty.path(), as the system may spell the path
        // differently, for instance with links resolved.
        const QString here = QDir::currentPath();
        Workbench wb;
        QDir::setCurrent(previous);
        // The box says which file it looked for, and where.
        QCOMPARE(wb.seams.errorBoxes,
                 QStringList{QStringLiteral("Datei nicht gefunden.\nGRAY2.PAL was looked for in %1.").arg(here)});
        // With no palette to fill it, the grey table stays at zero throughout.
        for (ravix::Rgb555 c : wb.ws->GreyLut) QCOMPARE(c, ravix::Rgb555(0));
        // Steps after the palette still ran.
        QCOMPARE(wb.ws->BarColour, ravix::Rgb555(0x0886));
        // Bottom is one past the last row: the start-up test below finds the picture's last black
        // row at 289.
        QCOMPARE(wb.ws->PictureViewRect.Bottom, 290);
    }

    void startShowsBlackPictureAndEmptyGraph() {
        Workbench wb;
        wb.Show();
        const QImage grabbed = wb.main.grab().toImage();
        // Window points, on a dense screen too.
        const auto shot = [&grabbed](int x, int y) {
            // The grab is in device pixels. At a ratio of 2, window point (23, 50) is read at
            // pixel (46, 100).
            return grabbed.pixelColor(QPoint(x, y) * grabbed.devicePixelRatio());
        };
        // Where the views lie: picture black, graph the plain background.
        const QColor background = QImage(reinterpret_cast<const uchar*>(&ravix::kGraphBackground), 1, 1, 2,
                                          QImage::Format_RGB555)
                                      .pixelColor(0, 0);
        // This point and the next are opposite corners of an area 342 - 23 + 1 = 320 wide and 289
        // - 50 + 1 = 240 high.
        QCOMPARE(shot(23, 50), QColor(Qt::black));
        QCOMPARE(shot(342, 289), QColor(Qt::black));
        // The expected colour went through a one-pixel RGB555 image, so Qt itself widens the 5-bit
        // channels and no rounding rule is repeated here. The two points span 256 by 200 pixels.
        QCOMPARE(shot(361, 50), background);
        QCOMPARE(shot(616, 249), background);
        // The skin around them.
        QCOMPARE(shot(100, 300), QColor(3, 134, 189));
        QCOMPARE(shot(400, 49), QColor(111, 112, 111));  // inner row above the graph view
    }

    void skinTitleTube() {
        Workbench wb;
        wb.Show();
        const QImage bar = wb.main.Controls().titleBar->pixmap().toImage();
        QCOMPARE(bar.size(), QSize(632, 20));
        QCOMPARE(bar.pixelColor(100, 0), QColor(3, 134, 189));
        QCOMPARE(bar.pixelColor(100, 19), QColor(3, 134, 189));
        // Rows 9 and 10 are the middle pair of the 20, so the shading runs from the skin colour at
        // both edges to white at the centre.
        QCOMPARE(bar.pixelColor(100, 9), QColor(Qt::white));
        QCOMPARE(bar.pixelColor(100, 10), QColor(Qt::white));
        const QImage close = wb.main.Controls().closeImage->pixmap().toImage();
        // The black marks lie one pixel inside opposite corners of the 20 x 20 picture, while its
        // outermost corner keeps the skin colour.
        QCOMPARE(close.pixelColor(1, 1), QColor(Qt::black));
        QCOMPARE(close.pixelColor(18, 18), QColor(Qt::black));
        QCOMPARE(close.pixelColor(0, 0), QColor(3, 134, 189));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(MainFormTest)
#include "test_mainform.moc"
