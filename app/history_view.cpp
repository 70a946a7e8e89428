#include "app/history_view.h"

#include <QApplication>
#include <QListView>
#include <QStyle>

namespace ravix::gui {

QString FitHistoryLine(const QString& line, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(line) <= width) return line;
    const qsizetype cut = line.lastIndexOf(QStringLiteral(" x "));
    if (cut < 0) return fm.elidedText(line, Qt::ElideMiddle, width);
    const QString name = line.left(cut);
    const QString count = line.mid(cut);
    // Shaping across the join can add a pixel; give the name less until the
    // whole line fits or the name is gone.
    for (int nameWidth = width - fm.horizontalAdvance(count); nameWidth > 0; --nameWidth) {
        const QString shown = fm.elidedText(name, Qt::ElideMiddle, nameWidth) + count;
        if (fm.horizontalAdvance(shown) <= width) return shown;
    }
    return count;
}

HistoryLineDelegate::HistoryLineDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize HistoryLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // No width of its own: a row spans the list whatever its text.
    return {0, 13};
}

void HistoryLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the text inside this rectangle less a margin each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    option->text = FitHistoryLine(option->text, option->fontMetrics, width);
}

QString HistoryLineDelegate::ShownText(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.widget = view_;
    option.rect = view_->visualRect(index);
    option.font = view_->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.showDecorationSelected =
        view_->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view_);
    initStyleOption(&option, index);
    return option.text;
}

}  // namespace ravix::gui
