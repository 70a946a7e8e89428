#include "app/panels/split_handle.h"

#include <QMouseEvent>
#include <QPainter>

namespace ravix::gui {

SplitHandle::SplitHandle(const char* name, Qt::Orientation movesAlong, QWidget* parent)
    : QWidget(parent), along_(movesAlong) {
    setObjectName(QString::fromLatin1(name));
    setCursor(movesAlong == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// A groove of two lines, light over dark, on the skin.
void SplitHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor light(255, 255, 255, 90), dark(0, 0, 0, 90);
    if (along_ == Qt::Horizontal) {
        const int x = width() / 2 - 1;
        p.fillRect(x, 0, 1, height(), dark);
        p.fillRect(x + 1, 0, 1, height(), light);
    } else {
        const int y = height() / 2 - 1;
        p.fillRect(0, y, width(), 1, dark);
        p.fillRect(0, y + 1, width(), 1, light);
    }
}

void SplitHandle::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint g = e->globalPosition().toPoint();
    pressed_ = along_ == Qt::Horizontal ? g.x() : g.y();
    dragging_ = true;
}

void SplitHandle::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QPoint g = e->globalPosition().toPoint();
    emit dragged((along_ == Qt::Horizontal ? g.x() : g.y()) - pressed_);
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    emit released();
}

}  // namespace ravix::gui
