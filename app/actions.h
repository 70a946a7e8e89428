// Every command of the window once, as data: its name, text, keys, menu and
// when it can run. The menu bar, the title icon's menu, the window's keys,
// the keys page in Help, `ravix --keys` and the tests are all made from it;
// the window only says what each command does.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <span>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ravix::gui {

enum class MenuName { File, Edit, View, Filter, Script, Help, None };

// When a command can run; the window answers for each (UpdateCommandStates).
enum class EnabledWhen {
    Always,
    Picture,         // a picture is loaded
    CanUndo,
    CanRedo,
    FilterToRun,     // a picture and a filter (not a category) chosen
    FilterChosen,    // a filter chosen in the tree
    BrightnessRun,   // a picture with a brightness run drawn
    ScriptSteps,     // the script has a step
    ScriptStepChosen,
};

struct ActionRow {
    const char* name;     // the action's objectName
    const char* text;     // the menu text, & before its key letter
    const char* keys;     // portable key texts, "; " between them ("F5; Return")
    MenuName menu;
    // The title icon's menu: its group (a separator between two groups), or
    // -1 when the command is not in it.
    int titleGroup;
    EnabledWhen enabled;
    bool checkable = false;
    // Keys the page names that are not shortcuts of the action (held keys,
    // the recent pictures' digits); shown instead of `keys` when given.
    const char* shownKeys = nullptr;
};

// In menu order: File, Edit, View, Filter, Script, Help, then the rest.
std::span<const ActionRow> ActionTable();
const ActionRow* FindActionRow(const QString& name);

QList<QKeySequence> ActionKeys(const ActionRow& row);
// The keys as the page shows them ("F5, Return"), the menu's title ("File").
QString ActionKeysText(const ActionRow& row);
QString MenuTitle(MenuName menu);
// The menu text without its key marks ("Save picture as...").
QString PlainText(const ActionRow& row);

// One line per action: keys, menu, text, separated by tabs.
QString KeysPlainText();
// The same as an HTML table, for the keys page.
QString KeysHtml();

// The actions built from the table, on the window (keys that work with the
// menus closed), by name.
class Actions {
public:
    void Build(QWidget* window);
    QAction* operator[](const char* name) const;
    QAction* Find(const QString& name) const { return byName_.value(name); }
    const QHash<QString, QAction*>& All() const { return byName_; }
    // The menus of the table on a menu bar; `recent` comes after Open picture.
    void FillMenuBar(QMenuBar* bar, QMenu* recent) const;
    // The title icon's menu: its groups in order, `recent` after Open
    // picture, the first separator named "N1".
    void FillTitleMenu(QMenu* menu, QMenu* recent) const;

private:
    QHash<QString, QAction*> byName_;
};

}  // namespace ravix::gui
