// The tree's search: only the filters a query finds stay in view.
#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace ravix::gui {

// Hides every filter node the query does not find (list name, tree text,
// summary, category name and gloss; core/workbench/filter_help.h) and every
// category left without one; opens the others. An empty query shows the
// whole tree again, its categories as they were.
void ShowFiltersFound(QTreeWidget* tree, const QString& query);
// The filter nodes in view.
int FiltersShown(const QTreeWidget* tree);
// The first filter node in view, or null.
QTreeWidgetItem* FirstFilterShown(const QTreeWidget* tree);

}  // namespace ravix::gui
