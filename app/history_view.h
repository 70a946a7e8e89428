// How the filter history shows its lines in a list too narrow for some of
// them: the count stays whole, the filter name gives way.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

class QListView;

namespace ravix::gui {

// "Name x N" cut to at most width pixels: unchanged when it fits, otherwise
// the name elided in its middle; the " x N" part is never cut.
QString FitHistoryLine(const QString& line, const QFontMetrics& fm, int width);

// Rows 13 pixels high, as wide as the list (so nothing scrolls sideways),
// each line fitted to the width it is drawn in.
class HistoryLineDelegate : public QStyledItemDelegate {
public:
    explicit HistoryLineDelegate(QListView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text a row shows at the list's present size.
    QString ShownText(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QListView* view_;
};

}  // namespace ravix::gui
