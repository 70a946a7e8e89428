#include "app/picture_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <QPainter>
#include <cstring>
#include <mutex>

#include "app/skin.h"

using namespace ravix;
using namespace ravix::gui;

// ---- PictureButton ----

PictureButton::PictureButton(const char* name, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(name));
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

// ---- SkinView ----

SkinView::SkinView(QWidget* parent, Workspace& ws) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Image1"));
    setGeometry(0, 0, 640, 480);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The status line follows the cursor; the view's keys need the focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    MakeSkinImage();
}

namespace {

// The keys that belong to the view while it has the focus.
bool IsViewKey(int key) {
    switch (key) {
        case Qt::Key_Plus: case Qt::Key_Equal: case Qt::Key_Minus: case Qt::Key_0: case Qt::Key_1:
        case Qt::Key_Backslash: case Qt::Key_Space:
            return true;
        default:
            return false;
    }
}

}  // namespace

void SkinView::MakeSkinImage() {
    // Sharp on a dense screen: the skin is drawn at the screen's own pixels.
    const int scale = std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
    skin_ = MakeSkin(size(), scale, splits_);
}

void SkinView::Arrange(QSize window, const PanelSplits& splits) {
    splits_ = splits;
    const SkinLayout l(window, splits);
    setGeometry(QRect(QPoint(0, 0), l.window));
    pictureArea_ = l.pictureView;
    graphArea_ = l.graphView;
    MakeSkinImage();
    update();
}

// A picture that is not shown one pixel for one comes through its scaled copy.
void SkinView::TakePictureView() {
    const Rgb555* frame = ShownViewFrame(ws_);
    shownWidth_ = ShownViewWidth(ws_);
    shownHeight_ = ShownViewHeight(ws_);
    shownDensity_ = ShownViewDensity(ws_);
    const std::size_t n = static_cast<std::size_t>(shownWidth_) * shownHeight_;
    shownPicture_.resize(n);
    if (frame)
        std::memcpy(shownPicture_.data(), frame, n * sizeof(Rgb555));
    else
        std::fill(shownPicture_.begin(), shownPicture_.end(), Rgb555{0});
}

void SkinView::TakeGraphView() {
    std::memcpy(shownGraph_, ws_.GraphFrame, sizeof shownGraph_);
    if (!(shownContent_ == ws_.GraphShows)) shownContent_ = ws_.GraphShows;
}

QImage SkinView::GraphImage(qreal scale) const {
    const QSize device(qRound(graphArea_.width() * scale), qRound(graphArea_.height() * scale));
    if (device == QSize(kGraphWidth, kGraphHeight)) {
        QImage frame = QImage(reinterpret_cast<const uchar*>(shownGraph_), kGraphWidth, kGraphHeight,
                              kGraphWidth * 2, QImage::Format_RGB555)
                           .copy();
        frame.setDevicePixelRatio(scale);
        return frame;
    }
    if (drawnGraph_.size() != device || drawnGraph_.devicePixelRatio() != scale || !(drawnContent_ == shownContent_)) {
        std::vector<Rgb555> pixels(static_cast<std::size_t>(device.width()) * device.height());
        DrawGraph(shownContent_, device.width(), device.height(), pixels.data());
        drawnGraph_ = QImage(reinterpret_cast<const uchar*>(pixels.data()), device.width(), device.height(),
                             device.width() * 2, QImage::Format_RGB555)
                          .copy();
        drawnGraph_.setDevicePixelRatio(scale);
        drawnContent_ = shownContent_;
    }
    return drawnGraph_;
}

void SkinView::paintEvent(QPaintEvent*) {
    // Moved to a screen of another density: the skin is drawn again for it.
    if (std::lround(skin_.devicePixelRatio()) != std::max(1L, std::lround(devicePixelRatioF()))) MakeSkinImage();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), skin_);
    // The worker presents under the same lock.
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    // Writable pixels: setting the ratio then copies nothing.
    QImage picture(reinterpret_cast<uchar*>(shownPicture_.data()), shownWidth_, shownHeight_, shownWidth_ * 2,
                   QImage::Format_RGB555);
    // A frame at the screen's pixels lands one for one on them; the classic
    // frame (density 1) is scaled by the painter, nearest, as it always was.
    picture.setDevicePixelRatio(shownDensity_);
    // A frame of another size (a resize not yet rendered) stays in its area.
    p.setClipRect(pictureArea_);
    p.drawImage(pictureArea_.topLeft(), picture);
    p.setClipping(false);
    // At the screen's own pixels, whatever the area's size.
    p.drawImage(graphArea_.topLeft(), GraphImage(devicePixelRatioF()));
}

void SkinView::mousePressEvent(QMouseEvent* e) {
    pressModifiers_ = e->modifiers();
    emit mouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void SkinView::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}

void SkinView::mouseReleaseEvent(QMouseEvent* e) { emit mouseUp(e->button(), e->position().toPoint()); }

void SkinView::mouseDoubleClickEvent(QMouseEvent* e) {
    emit mouseDoubleClick(e->button(), e->position().toPoint());
}

void SkinView::wheelEvent(QWheelEvent* e) {
    wheelRest_ += e->angleDelta().y();
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0) emit wheelTurned(e->position().toPoint(), steps);
    e->accept();
}

bool SkinView::event(QEvent* e) {
    // With the focus here the view's keys are the view's, not a shortcut's.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsViewKey(k->key()) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void SkinView::keyPressEvent(QKeyEvent* e) {
    if (!IsViewKey(e->key())) return QWidget::keyPressEvent(e);
    emit viewKey(e->key(), true);
}

void SkinView::keyReleaseEvent(QKeyEvent* e) {
    if (!IsViewKey(e->key())) return QWidget::keyReleaseEvent(e);
    if (!e->isAutoRepeat()) emit viewKey(e->key(), false);
}
