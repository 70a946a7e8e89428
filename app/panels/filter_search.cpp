#include "app/panels/filter_search.h"

#include <QTreeWidget>

#include "core/workbench/filter_help.h"

namespace ravix::gui {

void ShowFiltersFound(QTreeWidget* tree, const QString& query) {
    const std::string words = query.trimmed().toStdString();
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        int found = 0;
        for (int n = 0; n < category->childCount(); ++n) {
            QTreeWidgetItem* node = category->child(n);
            const int tag = node->data(0, Qt::UserRole).toInt();
            const bool match = words.empty() || (tag >= 0 && FilterMatches(static_cast<unsigned>(tag), words));
            node->setHidden(!match);
            found += match;
        }
        category->setHidden(found == 0);
        if (!words.empty()) category->setExpanded(found > 0);
    }
    // A filter the search hides is no longer the one chosen.
    for (QTreeWidgetItem* chosen : tree->selectedItems())
        if (chosen->isHidden() || (chosen->parent() && chosen->parent()->isHidden())) chosen->setSelected(false);
}

QTreeWidgetItem* FirstFilterShown(const QTreeWidget* tree) {
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        if (category->isHidden()) continue;
        for (int n = 0; n < category->childCount(); ++n)
            if (!category->child(n)->isHidden()) return category->child(n);
    }
    return nullptr;
}

int FiltersShown(const QTreeWidget* tree) {
    int shown = 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = tree->topLevelItem(c);
        if (category->isHidden()) continue;
        for (int n = 0; n < category->childCount(); ++n) shown += !category->child(n)->isHidden();
    }
    return shown;
}

}  // namespace ravix::gui
