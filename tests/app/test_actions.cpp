// The action table and what is made from it: every command on the window
// with its keys and in a menu, the menu bar where there is room, keys from
// every control, the view's keys without a click in the view, and Help.
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/actions.h"
#include "app/gui_test_util.h"
#include "app/help_dialog.h"
#include "core/engine/catalogue.h"
#include "core/workbench/filter_help.h"

using namespace ravix::gui;

namespace {

// Every action a menu holds, its submenus' too.
QSet<QString> MenuActions(const QList<QAction*>& items) {
    QSet<QString> names;
    for (QAction* a : items) {
        if (a->menu()) names.unite(MenuActions(a->menu()->actions())).insert(a->menu()->objectName());
        else if (!a->isSeparator()) names.insert(a->objectName());
    }
    return names;
}

}  // namespace

class ActionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(QStringLiteral(RAVIX_SAMPLES_DIR))); }

    void everyCommandHasKeysAMenuAndNoSharedKey() {
        Workbench wb;
        const Actions& actions = wb.main.Controls().actions;
        const QSet<QString> inMenuBar = MenuActions(wb.main.Controls().menuBar->actions());
        QHash<QKeySequence, QString> owner;
        const QString keysText = KeysPlainText();
        for (const ActionRow& row : ActionTable()) {
            const QString name = QString::fromLatin1(row.name);
            QVERIFY2(!ActionKeysText(row).isEmpty(), row.name);
            QVERIFY2(keysText.contains(PlainText(row)), row.name);
            if (row.menu != MenuName::None) QVERIFY2(inMenuBar.contains(name), row.name);
            if (name == QStringLiteral("RecentMenu")) continue;
            QAction* a = actions.Find(name);
            QVERIFY2(a, row.name);
            QCOMPARE(a->shortcuts(), ActionKeys(row));
            for (const QKeySequence& k : a->shortcuts()) {
                QVERIFY2(!owner.contains(k), qPrintable(k.toString() + " " + owner.value(k) + " " + name));
                owner.insert(k, name);
            }
        }
        QCOMPARE(keysText.count(QLatin1Char('\n')), int(ActionTable().size()));
        QCOMPARE(keysText.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Ctrl+O                    File     Open picture..."));
        // The title icon's menu as it always began, from the same table.
        const QList<QAction*> title = wb.main.Controls().titleMenu->actions();
        QCOMPARE(title.value(0)->objectName(), QStringLiteral("Minimieren1"));
        QCOMPARE(title.value(1)->objectName(), QStringLiteral("N1"));
        QCOMPARE(title.value(2)->objectName(), QStringLiteral("Close1"));
        QCOMPARE(title.value(3)->objectName(), QStringLiteral("About1"));
    }

    void menuBarOnlyWhereThereIsRoom() {
        Workbench wb;
        wb.Show();
        QMenuBar* bar = wb.main.Controls().menuBar;
        QVERIFY(!bar->isVisible());
        wb.main.resize(1600, 1000);
        QVERIFY(bar->isVisible());
        QStringList titles;
        for (QAction* a : bar->actions()) titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "Edi&t", "&View", "F&ilter", "Script", "&Help"}));
        // No Alt+letter is both a menu's and a button's: it would do neither.
        QHash<QKeySequence, QString> letters;
        auto take = [&](const QString& text) {
            const QKeySequence k = QKeySequence::mnemonic(text);
            if (k.isEmpty()) return;
            QVERIFY2(!letters.contains(k), qPrintable(text + " and " + letters.value(k)));
            letters.insert(k, text);
        };
        for (QAction* a : bar->actions()) take(a->text());
        for (QAbstractButton* b : wb.main.findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&wb.main)) take(b->text());
        QVERIFY(bar->geometry().top() >= wb.main.Controls().titleBar->geometry().bottom());
        wb.main.resize(640, 480);
        QVERIFY(!bar->isVisible());
    }

    // Ctrl+E exports the histogram whichever control has the focus.
    void windowKeysFromEveryControl_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("repeat count") << "FilterTimes";
        QTest::newRow("tree") << "TreeView1";
        QTest::newRow("history") << "FHist";
        QTest::newRow("script") << "Script";
        QTest::newRow("view") << "Image1";
    }

    void windowKeysFromEveryControl() {
        QFETCH(QString, control);
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        ActivateMain(wb);
        auto* w = wb.main.findChild<QWidget*>(control);
        QVERIFY(w);
        w->setFocus();
        const int asked = wb.seams.saveFilters.size();
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(wb.seams.saveFilters.size(), asked + 1);
        QVERIFY(wb.seams.saveFilters.constLast().contains(QStringLiteral("CSV")));
    }

    // + zooms from the tree without a click in the view; in the repeat
    // count the digits are typed.
    void viewKeysWithoutAClickInTheView() {
        Workbench wb;
        wb.Show();
        wb.main.resize(1600, 1000);
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        ActivateMain(wb);
        QVERIFY(wb.ws->View.Fitted());
        wb.main.Controls().filterTree->setFocus();
        QTest::keyClick(wb.main.Controls().filterTree, Qt::Key_Plus);
        QVERIFY(!wb.ws->View.Fitted());
        QTest::keyClick(wb.main.Controls().filterTree, Qt::Key_0);
        QVERIFY(wb.ws->View.Fitted());
        // Held, the backslash shows the picture as loaded; let go, the current one.
        QTest::keyPress(wb.main.Controls().filterTree, Qt::Key_Backslash);
        QCOMPARE(wb.ws->View.Compare(), ravix::CompareMode::Loaded);
        QTest::keyRelease(wb.main.Controls().filterTree, Qt::Key_Backslash);
        QCOMPARE(wb.ws->View.Compare(), ravix::CompareMode::Current);
        QSpinBox* count = wb.main.Controls().repeatCount;
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("10"));
        QCOMPARE(count->text(), QStringLiteral("10"));
        QVERIFY(wb.ws->View.Fitted());
        QTest::keyClick(count, Qt::Key_Backslash);
        QCOMPARE(wb.ws->View.Compare(), ravix::CompareMode::Current);
    }

    void helpShowsTheFilterTheKeysAndTheDocumentation() {
        Workbench wb;
        wb.Show();
        QVERIFY(!wb.main.Controls().actions["DescribeFilterItem"]->isEnabled());
        ClickTreeItem(wb.main.Controls().filterTree, QStringLiteral("Normal Blur"));
        const int index = wb.main.SelectedFilterIndex();
        QVERIFY(index >= 0);
        wb.main.Controls().actions["DescribeFilterItem"]->trigger();
        QVERIFY(wb.main.Help() && wb.main.Help()->isVisible());
        // What ravix-cli describe prints, line for line.
        QCOMPARE(wb.main.Help()->PageText() + QLatin1Char('\n'),
                 QString::fromStdString(ravix::FilterDescriptionText(static_cast<unsigned>(index))));
        wb.main.Controls().actions["KeysItem"]->trigger();
        const QString keys = wb.main.Help()->PageText();
        for (const ActionRow& row : ActionTable()) QVERIFY2(keys.contains(PlainText(row)), row.name);
        QVERIFY(keys.contains(QStringLiteral("Ctrl+Shift+E")));
        wb.main.Controls().actions["DocumentationItem"]->trigger();
        QCOMPARE(wb.seams.urlsOpened.size(), 1);
        QVERIFY(wb.seams.urlsOpened[0].isLocalFile());
        QVERIFY(QFileInfo::exists(wb.seams.urlsOpened[0].toLocalFile()));
        // The HTML manual beside the program, as installed.
        QVERIFY(wb.seams.urlsOpened[0].toLocalFile().endsWith(QStringLiteral("/share/doc/ravix/html/index.html")));
    }

    // The export key works once a run is drawn, before any menu was opened.
    void brightnessRunExportsAsSoonAsThereIsOne() {
        Workbench wb;
        wb.Show();
        LoadPicture(wb, SamplePath("PORTRAIT.VGA"));
        ActivateMain(wb);
        QWidget* skin = wb.main.Controls().skinImage;
        QTest::mousePress(skin, Qt::LeftButton, {}, QPoint(60, 80));
        DragTo(skin, QPoint(300, 200));
        QTest::mouseRelease(skin, Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(wb.ws->BrightnessRunShown);
        const int asked = wb.seams.saveFilters.size();
        QTest::keyClick(&wb.main, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(wb.seams.saveFilters.size(), asked + 1);
    }
};

QTEST_MAIN(ActionsTest)
#include "test_actions.moc"
