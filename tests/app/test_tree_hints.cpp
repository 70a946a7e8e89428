// Hovering a node of the catalogue tree says what it is: a filter node its
// summary and what it reads, a category node what the category holds.
#include <QHelpEvent>
#include <QSet>
#include <QToolTip>

#include "app/gui_test_util.h"
#include "core/engine/catalogue.h"

namespace {

// The tip the tree shows for an item, asked for as the mouse asks for it.
QString ShownTip(QTreeWidget* tree, QTreeWidgetItem* item) {
    QToolTip::hideText();
    const QPoint at = ShowTreeItem(tree, item);
    // A help event carries the position twice, relative to the viewport for finding the item and
    // in screen coordinates for placing the tip.
    QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    // sendEvent returns after the event has been handled, so the tip can be read on the next line
    // without waiting.
    QApplication::sendEvent(tree->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

// The tips are compared with the catalogue's own rows, and a few fixed phrases are checked as
// well, since a wrong text in the catalogue would match itself.
class TreeHintsTest : public QObject {
    Q_OBJECT

private slots:
    void everyFilterNodeShowsItsSummaryAndReach() {
        Workbench wb;
        wb.Show();
        QTreeWidget* tree = wb.main.Controls().filterTree;
        int filterNodes = 0;
        QSet<QString> tips;
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem* category = tree->topLevelItem(c);
            for (int n = 0; n < category->childCount(); ++n) {
                QTreeWidgetItem* node = category->child(n);
                // The node keeps its catalogue index under Qt::UserRole; the row is found through
                // it and not through the node's label or position.
                const int index = node->data(0, Qt::UserRole).toInt();
                const ravix::FilterRow& row = ravix::CatalogueRow(static_cast<unsigned>(index));
                const QString tip = ShownTip(tree, node);
                QCOMPARE(tip, QString::fromUtf8(row.summary) + QStringLiteral("\nReads ") +
                                  QString::fromUtf8(row.reads) + QLatin1Char('.'));
                // The set drops duplicates, so its size equals the node count only if no two
                // filters share a tip.
                tips.insert(tip);
                ++filterNodes;
            }
        }
        QCOMPARE(filterNodes, 38);  // every filter that runs; RegionGrow has no node
        QCOMPARE(tips.size(), 38);
        QVERIFY(ShownTip(tree, TreeItem(tree, QStringLiteral("Normal Blur")))
                    .startsWith(QStringLiteral("Softens the picture")));
        QVERIFY(ShownTip(tree, TreeItem(tree, QStringLiteral("Gaussian Blur"))).contains(QStringLiteral("5 × 5")));
    }

    void everyCategoryNodeSaysWhatItHolds() {
        Workbench wb;
        wb.Show();
        QTreeWidget* tree = wb.main.Controls().filterTree;
        const std::vector<ravix::TreeCategory>& categories = ravix::FilterTree();
        // Checked before the loop because the categories are indexed by the tree's row; the order
        // of both must agree too.
        QCOMPARE(tree->topLevelItemCount(), static_cast<int>(categories.size()));
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            const QString tip = ShownTip(tree, tree->topLevelItem(c));
            // An empty summary would equal an empty tip in the comparison below, so emptiness is
            // ruled out first, naming the category if it fails.
            QVERIFY2(!tip.isEmpty(), qPrintable(tree->topLevelItem(c)->text(0)));
            QCOMPARE(tip, QString::fromUtf8(categories[static_cast<std::size_t>(c)].summary));
        }
        QVERIFY(ShownTip(tree, TreeItem(tree, QStringLiteral("Kantenextraktion")))
                    .startsWith(QStringLiteral("Edge extraction")));
    }
};

QTEST_MAIN(TreeHintsTest)
#include "test_tree_hints.moc"
