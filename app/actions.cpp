#include "app/actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "app/recent_pictures.h"

namespace ravix::gui {
namespace {

using M = MenuName;
using E = EnabledWhen;

// The recent pictures are a submenu, not an action: their row places it.
// A key for each entry the list can hold.
constexpr const char* kRecentRow = "RecentMenu";
static_assert(kRecentPictureCount == 8, "the recent row's keys name Ctrl+1 to Ctrl+8");

constexpr ActionRow kRows[] = {
    {"OpenPicture1", "&Open picture...", "Ctrl+O", M::File, 2, E::Always},
    {kRecentRow, "&Recent pictures", "", M::File, 2, E::Always, false, "Ctrl+1 ... Ctrl+8"},
    {"SavePictureItem", "&Save picture", "Ctrl+S", M::File, 4, E::Picture},
    {"SavePictureAsItem", "Save picture &as...", "Ctrl+Shift+S", M::File, 4, E::Picture},
    {"ExportHistogramItem", "Export &histogram...", "Ctrl+E", M::File, 4, E::Picture},
    {"ExportStatisticsItem", "Export stat&istics...", "Ctrl+Alt+E", M::File, -1, E::Picture},
    {"ExportRunItem", "Export &brightness run...", "Ctrl+Shift+E", M::File, 4, E::BrightnessRun},
    {"ResetPictureItem", "Rese&t picture", "Ctrl+R", M::File, -1, E::Picture},
    {"Minimieren1", "Mi&nimize", "Ctrl+M", M::File, 0, E::Always},
    {"Close1", "&Close", "Ctrl+Q", M::File, 1, E::Always},

    {"UndoItem", "&Undo", "Ctrl+Z", M::Edit, 3, E::CanUndo},
    {"RedoItem", "&Redo", "Ctrl+Shift+Z; Ctrl+Y", M::Edit, 3, E::CanRedo},
    {"ClearHistoryItem", "&Clear history", "Ctrl+Shift+H", M::Edit, -1, E::Always},
    {"SelectToolItem", "Rectangle &selection tool", "R", M::Edit, -1, E::Always, true, "R, Shift+drag"},
    {"SelectAllItem", "Select &all", "Ctrl+A", M::Edit, -1, E::Picture},
    {"SelectNoneItem", "Select &none", "Ctrl+D", M::Edit, -1, E::Picture},
    {"EscapeItem", "Drop the preview, else the selection", "Escape", M::None, -1, E::Picture},

    {"ZoomInItem", "Zoom &in", "+; =", M::View, -1, E::Always},
    {"ZoomOutItem", "Zoom &out", "-", M::View, -1, E::Always},
    {"FitItem", "&Fit to the view", "0", M::View, -1, E::Always},
    {"OneToOneItem", "&One to one", "1", M::View, -1, E::Always},
    {"ShowLoadedItem", "Show &loaded picture", "", M::View, -1, E::Always, true, "\\ (held)"},
    {"SplitViewItem", "S&plit view: loaded | current", "Ctrl+\\", M::View, -1, E::Always, true},
    {"ZoomItem", "&Zoom window", "Space", M::View, 4, E::Always, false, "Space (in the picture)"},
    {"MaximiseItem", "&Maximise or restore", "F11", M::View, -1, E::Always},
    {"FullScreenItem", "F&ull screen", "Shift+F11", M::View, -1, E::Always, true},

    {"UseFilter1", "&Use filter", "F5; Return; Enter", M::Filter, 2, E::FilterToRun},
    {"FindFilterItem", "&Find filter", "Ctrl+F", M::Filter, -1, E::Always},
    {"AddToScriptItem", "&Add to script", "Ctrl+Shift+A", M::Filter, -1, E::FilterChosen},

    {"RunScriptItem", "&Execute script", "F6", M::Script, -1, E::Always},
    {"LoadScriptItem", "&Load script...", "Ctrl+Alt+O", M::Script, -1, E::Always},
    {"SaveScriptItem", "&Save script...", "Ctrl+Alt+S", M::Script, -1, E::Always},
    {"DeleteStepItem", "&Delete step", "Ctrl+Shift+D", M::Script, -1, E::Always},
    {"ClearScriptItem", "Cle&ar script", "Ctrl+Shift+X", M::Script, -1, E::Always},
    {"MoveStepUpItem", "Move step &up", "Alt+Up", M::Script, -1, E::ScriptStepChosen},
    {"MoveStepDownItem", "Move step do&wn", "Alt+Down", M::Script, -1, E::ScriptStepChosen},
    {"StepCountItem", "Step &repeat count...", "Ctrl+Shift+T", M::Script, -1, E::ScriptStepChosen},

    {"DescribeFilterItem", "&Filter description", "Shift+F1", M::Help, -1, E::FilterChosen},
    {"KeysItem", "&Keys", "Ctrl+F1", M::Help, -1, E::Always},
    {"DocumentationItem", "&Documentation", "Ctrl+Shift+F1", M::Help, -1, E::Always},
    {"About1", "&About", "F1", M::Help, 1, E::Always},

    {"TitleMenuKeys", "The title icon's menu", "F10; Menu; Alt+Space", M::None, -1, E::Always},
};

constexpr MenuName kMenus[] = {M::File, M::Edit, M::View, M::Filter, M::Script, M::Help};

QString Latin(const char* s) { return QString::fromLatin1(s); }

// The title icon's menu: the table's rows by group, table order within one.
std::vector<const ActionRow*> TitleRows() {
    std::vector<const ActionRow*> rows;
    for (const ActionRow& r : kRows)
        if (r.titleGroup >= 0) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ActionRow* a, const ActionRow* b) { return a->titleGroup < b->titleGroup; });
    return rows;
}

}  // namespace

std::span<const ActionRow> ActionTable() { return kRows; }

const ActionRow* FindActionRow(const QString& name) {
    for (const ActionRow& r : kRows)
        if (name == Latin(r.name)) return &r;
    return nullptr;
}

QList<QKeySequence> ActionKeys(const ActionRow& row) {
    QList<QKeySequence> keys;
    for (const QString& k : Latin(row.keys).split(QStringLiteral("; "), Qt::SkipEmptyParts))
        keys << QKeySequence(k, QKeySequence::PortableText);
    return keys;
}

QString ActionKeysText(const ActionRow& row) {
    if (row.shownKeys) return Latin(row.shownKeys);
    return Latin(row.keys).replace(QStringLiteral("; "), QStringLiteral(", "));
}

QString MenuTitle(MenuName menu) {
    switch (menu) {
        case M::File: return QStringLiteral("&File");
        // Alt and a letter: none that a button of the window has (Execute
        // script, Load script, ...); Script has no letter left.
        case M::Edit: return QStringLiteral("Edi&t");
        case M::View: return QStringLiteral("&View");
        case M::Filter: return QStringLiteral("F&ilter");
        case M::Script: return QStringLiteral("Script");
        case M::Help: return QStringLiteral("&Help");
        case M::None: break;
    }
    return QStringLiteral("Window");
}

QString PlainText(const ActionRow& row) {
    QString text = Latin(row.text);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

QString KeysPlainText() {
    QString out;
    for (const ActionRow& r : kRows) {
        const QString menu = MenuTitle(r.menu).remove(QLatin1Char('&'));
        out += ActionKeysText(r).leftJustified(24) + QLatin1String("  ") + menu.leftJustified(7) +
               QLatin1String("  ") + PlainText(r) + QLatin1Char('\n');
    }
    return out;
}

QString KeysHtml() {
    QString html = QStringLiteral("<table cellspacing=\"2\" cellpadding=\"3\">"
                                  "<tr><th align=\"left\">Keys</th><th align=\"left\">Menu</th>"
                                  "<th align=\"left\">Command</th></tr>");
    for (const ActionRow& r : kRows)
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                    .arg(ActionKeysText(r).toHtmlEscaped(), MenuTitle(r.menu).remove(QLatin1Char('&')),
                         PlainText(r).toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

void Actions::Build(QWidget* window) {
    for (const ActionRow& r : kRows) {
        if (Latin(r.name) == Latin(kRecentRow)) continue;
        auto* a = new QAction(Latin(r.text), window);
        a->setObjectName(Latin(r.name));
        a->setShortcuts(ActionKeys(r));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setCheckable(r.checkable);
        window->addAction(a);  // the keys work while the menus are closed
        byName_.insert(a->objectName(), a);
    }
}

QAction* Actions::operator[](const char* name) const { return byName_.value(Latin(name)); }

void Actions::FillMenuBar(QMenuBar* bar, QMenu* recent) const {
    for (MenuName m : kMenus) {
        QMenu* menu = bar->addMenu(MenuTitle(m));
        menu->setObjectName(MenuTitle(m).remove(QLatin1Char('&')) + QStringLiteral("Menu"));
        for (const ActionRow& r : kRows) {
            if (r.menu != m) continue;
            if (Latin(r.name) == Latin(kRecentRow)) {
                menu->addAction(recent->menuAction());
                continue;
            }
            menu->addAction(Find(Latin(r.name)));
        }
    }
}

void Actions::FillTitleMenu(QMenu* menu, QMenu* recent) const {
    int group = -1;
    for (const ActionRow* r : TitleRows()) {
        if (group >= 0 && r->titleGroup != group) {
            QAction* separator = menu->addSeparator();
            if (group == 0) separator->setObjectName(QStringLiteral("N1"));
        }
        group = r->titleGroup;
        if (Latin(r->name) == Latin(kRecentRow))
            menu->addMenu(recent);
        else
            menu->addAction(Find(Latin(r->name)));
    }
}

}  // namespace ravix::gui
