// A resizable window that shows the open picture through the grey table at
// any zoom: fitted to the window, 1:1, or zoomed with the wheel about the
// cursor (up to 32x), panned with the left button, with the position and
// level under the cursor in a status line.
#pragma once

#include <QLabel>
#include <QPointF>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "core/picture/picture.h"
#include "core/workbench/workspace.h"

class QPushButton;

namespace ravix::gui {

// Where the picture lies in the view: view = offset + picture * scale.
struct ZoomMapping {
    static constexpr double kMaxScale = 32.0;

    int pictureWidth = 0, pictureHeight = 0;
    int viewWidth = 0, viewHeight = 0;
    double scale = 1.0;
    double offsetX = 0.0, offsetY = 0.0;

    // The whole picture in the view, centred.
    void Fit();
    // One picture pixel per view pixel, centred.
    void OneToOne();
    // Multiplies the scale (kept between the fitted scale, or 1 if smaller,
    // and 32), keeping the picture point under `at` where it is.
    void ZoomAbout(QPointF at, double factor);
    void Pan(QPointF by) { offsetX += by.x(), offsetY += by.y(); }
    // The picture pixel under a view point, if any.
    std::optional<QPoint> PixelAt(QPointF at) const;
    double FitScale() const;
};

// "x 12  y 34  level 200".
QString ZoomStatusText(int x, int y, int level);

class ZoomCanvas;

class ZoomWindow : public QWidget {
    Q_OBJECT
public:
    // `frameLock` guards the copy of the picture this window shows.
    explicit ZoomWindow(std::mutex& frameLock, QWidget* parent = nullptr);

    // Copies the picture and the grey table; the caller holds the frame lock.
    // May be called from the worker; the window repaints later on its own thread.
    void TakePicture(const Picture& picture, const Rgb555* greyLut);

    ZoomMapping& Mapping() { return mapping_; }
    const ZoomMapping& Mapping() const { return mapping_; }
    void ShowFit();
    void ShowOneToOne();
    QLabel* Status() const { return status_; }
    QWidget* Canvas() const;
    // The level shown at a picture pixel, or -1 outside it.
    int LevelAt(int x, int y) const;
    // How many pictures have reached the window (tests wait for the next).
    int PicturesTaken() const { return taken_; }

signals:
    // Moved, resized or hidden: saveGeometry() as it now stands.
    void GeometryChanged(const QByteArray& geometry);

protected:
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    friend class ZoomCanvas;
    void PaintCanvas(QPainter& p, const QRect& area);
    void CanvasResized();
    void UpdateStatus(QPointF at);
    void PictureArrived();

    std::mutex& lock_;
    std::vector<std::uint8_t> levels_;  // guarded by lock_
    int width_ = 0, height_ = 0;        // guarded by lock_
    Rgb555 lut_[256] = {};              // guarded by lock_
    std::atomic<bool> updatePending_{false};
    std::atomic<int> taken_{0};
    bool fitted_ = true;
    ZoomMapping mapping_;
    ZoomCanvas* canvas_;
    QLabel* status_;
    QPushButton* fitBtn_;
    QPushButton* oneBtn_;
};

}  // namespace ravix::gui
