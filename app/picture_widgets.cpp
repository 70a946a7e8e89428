#include "app/picture_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>
#include <mutex>

#include "app/skin.h"

using namespace ravix;
using namespace ravix::gui;

// ---- TPicture ----

TPicture::TPicture(const char* name, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(name));
}

void TPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void TPicture::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

// ---- TSkinImage ----

TSkinImage::TSkinImage(QWidget* parent, Workspace& ws) : QWidget(parent), ws_(ws), skin_(MakeSkin()) {
    setObjectName(QStringLiteral("Image1"));
    setGeometry(0, 0, 640, 480);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A picture that is not 320 x 200 is shown through its scaled copy.
void TSkinImage::TakePictureView() {
    if (const Rgb555* frame = ShownViewFrame(ws_))
        std::memcpy(shownPicture_, frame, sizeof shownPicture_);
    else
        std::memset(shownPicture_, 0, sizeof shownPicture_);
}

void TSkinImage::TakeGraphView() { std::memcpy(shownGraph_, ws_.GraphFrame, sizeof shownGraph_); }

void TSkinImage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), skin_, e->rect());
    // The worker presents under the same lock.
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    const QImage picture(reinterpret_cast<const uchar*>(shownPicture_), kDisplayWidth, kDisplayHeight,
                         kDisplayWidth * 2, QImage::Format_RGB555);
    const QImage graph(reinterpret_cast<const uchar*>(shownGraph_), kGraphWidth, kGraphHeight, kGraphWidth * 2,
                       QImage::Format_RGB555);
    p.drawImage(kPictureViewAt, picture);
    p.drawImage(kGraphViewAt, graph);
}

void TSkinImage::mousePressEvent(QMouseEvent* e) {
    emit mouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* e) { emit mouseUp(e->button(), e->position().toPoint()); }
