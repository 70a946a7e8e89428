// A splitter between two parts of the larger window: dragged, it reports how
// far, and the window lays itself out again.
#pragma once

#include <QWidget>

namespace ravix::gui {

class SplitHandle : public QWidget {
    Q_OBJECT
public:
    SplitHandle(const char* name, Qt::Orientation movesAlong, QWidget* parent);

signals:
    // The pointer moved `delta` pixels along the handle's direction since the press.
    void dragged(int delta);
    void released();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Qt::Orientation along_;
    int pressed_ = 0;
    bool dragging_ = false;
};

}  // namespace ravix::gui
