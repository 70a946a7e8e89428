// The picture controls of the main window: the clickable pictures of the
// title bar and the skin that shows the two views.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QWidget>

#include "core/workbench/workspace.h"

// A picture control. Clicks are reported only from pictures that take them.
class TPicture : public QLabel {
    Q_OBJECT
public:
    TPicture(const char* name, QWidget* parent);
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// skinImage: the skin under everything, with the two views drawn into it.
// The views show what was last presented (a blit), not the frames as they
// change: the rubber band lives in the frame only between two draws.
// Mouse events go out as signals, in client coordinates.
class TSkinImage : public QWidget {
    Q_OBJECT
public:
    TSkinImage(QWidget* parent, ravix::Workspace& ws);

    // Copy a frame as it stands into what the view shows; FrameLock held.
    void TakePictureView();
    void TakeGraphView();

    // Where the views lie on the window.
    static constexpr QPoint kPictureViewAt{23, 50};
    static constexpr QPoint kGraphViewAt{361, 50};

signals:
    void mouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void mouseMove(QPoint pos, QPoint globalPos);
    void mouseUp(Qt::MouseButton button, QPoint pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ravix::Workspace& ws_;
    QImage skin_;
    ravix::Rgb555 shownPicture_[ravix::kDisplayHeight * ravix::kDisplayWidth] = {};
    ravix::Rgb555 shownGraph_[ravix::kGraphHeight * ravix::kGraphWidth] = {};
};
