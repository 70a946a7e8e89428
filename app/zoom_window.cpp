#include "app/zoom_window.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ravix::gui {

// ---- mapping ----

double ZoomMapping::FitScale() const {
    // Without a picture or a view there is no ratio; 1 avoids dividing by zero and keeps the scale
    // positive.
    if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return 1.0;
    // The smaller ratio lets both sides fit: 1000 x 500 in a 640 x 480 view gives min(0.64, 0.96)
    // = 0.64.
    return std::min(double(viewWidth) / pictureWidth, double(viewHeight) / pictureHeight);
}

void ZoomMapping::Fit() {
    // A 4 x 4 picture in a 640 x 480 view would fit at 120; it is held at 32, covers 128 x 128 and
    // gets offsets 256 and 176.
    scale = std::min(FitScale(), kMaxScale);
    offsetX = (viewWidth - pictureWidth * scale) / 2;
    offsetY = (viewHeight - pictureHeight * scale) / 2;
}

void ZoomMapping::OneToOne() {
    scale = 1.0;
    // Whole offsets keep picture pixels aligned with view pixels: 321 spare columns give 160, not
    // 160.5. A picture larger than the view gets a negative offset.
    offsetX = std::floor((viewWidth - pictureWidth) / 2.0);
    offsetY = std::floor((viewHeight - pictureHeight) / 2.0);
}

void ZoomMapping::ZoomAbout(QPointF at, double factor) {
    // Never above 1, so the clamp's bounds stay in order.
    const double lowest = std::min(FitScale(), 1.0);
    const double next = std::clamp(scale * factor, lowest, kMaxScale);
    // The picture point under the cursor, before and after.
    const double px = (at.x() - offsetX) / scale;
    const double py = (at.y() - offsetY) / scale;
    // The point must be taken with the old scale first. At scale 2, offset 10 and cursor 110 it is
    // 50; a factor of 1.25 gives scale 2.5 and offset 110 - 125 = -15.
    scale = next;
    offsetX = at.x() - px * scale;
    offsetY = at.y() - py * scale;
}

std::optional<QPoint> ZoomMapping::PixelAt(QPointF at) const {
    // Floor, not a cast: -0.5 would truncate to 0 and count as the first column.
    const double px = std::floor((at.x() - offsetX) / scale);
    const double py = std::floor((at.y() - offsetY) / scale);
    if (px < 0 || py < 0 || px >= pictureWidth || py >= pictureHeight) return std::nullopt;
    return QPoint(int(px), int(py));
}

QString ZoomStatusText(int x, int y, int level) {
    return QStringLiteral("x %1  y %2  level %3").arg(x).arg(y).arg(level);
}

// ---- canvas ----

class ZoomCanvas : public QWidget {
public:
    explicit ZoomCanvas(ZoomWindow& w) : QWidget(&w), w_(w) {
        setObjectName(QStringLiteral("ZoomCanvas"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        w_.PaintCanvas(p, e->rect());
    }
    void resizeEvent(QResizeEvent*) override { w_.CanvasResized(); }
    void wheelEvent(QWheelEvent* e) override {
        // One wheel notch is 120 units: two notches zoom by 1.5625, and finer wheels give
        // fractions of a step.
        const double steps = e->angleDelta().y() / 120.0;
        // A purely horizontal scroll leaves the view fitted.
        if (steps == 0) return;
        // Otherwise the next resize or picture would refit and discard the user's zoom.
        w_.fitted_ = false;
        w_.mapping_.ZoomAbout(e->position(), std::pow(1.25, steps));
        w_.UpdateStatus(e->position());
        update();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            dragging_ = true;
            last_ = e->position();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (dragging_) {
            w_.fitted_ = false;
            // Moves by the distance since the last event, so the grabbed point stays under the
            // cursor.
            w_.mapping_.Pan(e->position() - last_);
            last_ = e->position();
            update();
        }
        w_.UpdateStatus(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) dragging_ = false;
    }
    void leaveEvent(QEvent*) override { w_.status_->clear(); }

private:
    ZoomWindow& w_;
    bool dragging_ = false;
    QPointF last_;
};

// ---- window ----

ZoomWindow::ZoomWindow(std::mutex& frameLock, QWidget* parent) : QWidget(parent, Qt::Window), lock_(frameLock) {
    setObjectName(QStringLiteral("ZoomWindow"));
    setWindowTitle(QStringLiteral("Ravix - Zoom"));
    canvas_ = new ZoomCanvas(*this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ZoomStatus"));
    fitBtn_ = new QPushButton(QStringLiteral("&Fit"), this);
    fitBtn_->setObjectName(QStringLiteral("ZoomFitBtn"));
    fitBtn_->setToolTip(QStringLiteral("Fit the picture to the window (F)"));
    fitBtn_->setShortcut(QKeySequence(Qt::Key_F));
    oneBtn_ = new QPushButton(QStringLiteral("&1:1"), this);
    oneBtn_->setObjectName(QStringLiteral("ZoomOneBtn"));
    oneBtn_->setToolTip(QStringLiteral("One picture pixel per screen pixel (1)"));
    oneBtn_->setShortcut(QKeySequence(Qt::Key_1));
    connect(fitBtn_, &QPushButton::clicked, this, &ZoomWindow::ShowFit);
    connect(oneBtn_, &QPushButton::clicked, this, &ZoomWindow::ShowOneToOne);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(fitBtn_);
    bottom->addWidget(oneBtn_);
    bottom->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(canvas_, 1);
    layout->addLayout(bottom);
    resize(640, 480);
}

QWidget* ZoomWindow::Canvas() const { return canvas_; }

void ZoomWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (isVisible()) emit GeometryChanged(saveGeometry());
}

void ZoomWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isVisible()) emit GeometryChanged(saveGeometry());
}

void ZoomWindow::hideEvent(QHideEvent* e) {
    emit GeometryChanged(saveGeometry());
    QWidget::hideEvent(e);
}

void ZoomWindow::TakePicture(const Picture& picture, const Rgb555* greyLut) {
    levels_.assign(picture.begin(), picture.end());
    width_ = picture.width();
    height_ = picture.height();
    std::copy(greyLut, greyLut + 256, lut_);
    ++taken_;
    if (updatePending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { PictureArrived(); }, Qt::QueuedConnection);
}

void ZoomWindow::PictureArrived() {
    updatePending_ = false;
    int w, h;
    {
        std::lock_guard<std::mutex> lock(lock_);
        w = width_;
        h = height_;
    }
    if (w != mapping_.pictureWidth || h != mapping_.pictureHeight) {
        mapping_.pictureWidth = w;
        mapping_.pictureHeight = h;
        fitted_ = true;
    }
    if (fitted_) mapping_.Fit();
    canvas_->update();
    UpdateStatus(canvas_->mapFromGlobal(QCursor::pos()));
}

void ZoomWindow::ShowFit() {
    fitted_ = true;
    mapping_.Fit();
    canvas_->update();
}

void ZoomWindow::ShowOneToOne() {
    fitted_ = false;
    mapping_.OneToOne();
    canvas_->update();
}

void ZoomWindow::CanvasResized() {
    mapping_.viewWidth = canvas_->width();
    mapping_.viewHeight = canvas_->height();
    if (fitted_) mapping_.Fit();
}

int ZoomWindow::LevelAt(int x, int y) const {
    std::lock_guard<std::mutex> lock(lock_);
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    return levels_[std::size_t(y) * width_ + x];
}

void ZoomWindow::UpdateStatus(QPointF at) {
    const std::optional<QPoint> px = canvas_->rect().contains(at.toPoint()) ? mapping_.PixelAt(at) : std::nullopt;
    const int level = px ? LevelAt(px->x(), px->y()) : -1;
    status_->setText(level < 0 ? QString() : ZoomStatusText(px->x(), px->y(), level));
}

void ZoomWindow::PaintCanvas(QPainter& p, const QRect& area) {
    // Each view pixel takes the level of the picture pixel under it, so the
    // cost follows the window's size, never the picture's.
    QImage image(area.size(), QImage::Format_RGB555);
    const ZoomMapping& m = mapping_;
    std::lock_guard<std::mutex> lock(lock_);
    const bool sameSize = width_ == m.pictureWidth && height_ == m.pictureHeight;
    std::vector<int> columns(std::size_t(area.width()));
    for (int i = 0; i < area.width(); ++i) {
        const double px = std::floor((area.left() + i + 0.5 - m.offsetX) / m.scale);
        columns[std::size_t(i)] = px >= 0 && px < width_ ? int(px) : -1;
    }
    // The view's background: the skin's blue.
    const Rgb555 background = PackRgb555(0, 16, 23);
    for (int j = 0; j < area.height(); ++j) {
        auto* out = reinterpret_cast<Rgb555*>(image.scanLine(j));
        const double py = std::floor((area.top() + j + 0.5 - m.offsetY) / m.scale);
        if (!sameSize || py < 0 || py >= height_) {
            std::fill(out, out + area.width(), background);
            continue;
        }
        const std::uint8_t* row = levels_.data() + std::size_t(py) * width_;
        for (int i = 0; i < area.width(); ++i) {
            const int c = columns[std::size_t(i)];
            out[i] = c < 0 ? background : lut_[row[c]];
        }
    }
    p.drawImage(area.topLeft(), image);
}

}  // namespace ravix::gui
