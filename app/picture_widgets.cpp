#include "app/picture_widgets.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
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

QColor Rgb555Colour(Rgb555 c) {
    auto eight = [c](int shift) { return ((c >> shift) & 31) << 3 | ((c >> shift) & 31) >> 2; };
    return QColor(eight(10), eight(5), eight(0));
}

// Where the plot lies in the graph's area and the ticks its axes show;
// the margins hold the statistics line (two lines, wrapped) above, the
// count or level labels left, the level or position labels below.
struct NumbersLayout {
    QRect plot;
    GraphAxes axes;
    bool numbers = false;
};

NumbersLayout LayOutNumbers(QRect area, const GraphContent& content, const QFontMetrics& fm, qreal dpr) {
    NumbersLayout l{area, {}, false};
    const int top = 2 * fm.height() + 4, bottom = fm.height() + 6;
    const int right = fm.horizontalAdvance(QStringLiteral("00000")) / 2 + 2;
    const int height = area.height() - top - bottom;
    const int deviceHeight = qRound(height * dpr);
    const int gapUp = qRound((fm.height() + 8) * dpr);
    int widest = fm.horizontalAdvance(QStringLiteral("0"));
    for (const AxisTick& t : AxesOf(content, 2, deviceHeight, 1, gapUp).up)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(t.text)));
    const int left = widest + 7;
    const int width = area.width() - left - right;
    if (width < 64 || height < 40) return l;
    l.numbers = true;
    l.plot = QRect(area.left() + left, area.top() + top, width, height);
    const long long lastAcross = content.kind == GraphContent::Kind::Run ? content.steps - 1 : 255;
    const int gapAcross =
        qRound((fm.horizontalAdvance(QString::number(std::max(lastAcross, 255LL))) + 12) * dpr);
    l.axes = AxesOf(content, qRound(width * dpr), deviceHeight, gapAcross, gapUp);
    return l;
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
    classic_ = l.classic;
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
    if (!(shownContent_ == ws_.GraphShows)) {
        shownContent_ = ws_.GraphShows;
        hoverText_.clear();  // of what was shown before; the next move asks again
    }
}

QFont SkinView::NumbersFont() const {
    QFont f = font();
    f.setPixelSize(10);
    return f;
}

QRect SkinView::GraphPlotArea() const {
    if (classic_) return graphArea_;
    return LayOutNumbers(graphArea_, shownContent_, QFontMetrics(NumbersFont()), devicePixelRatioF()).plot;
}

GraphAxes SkinView::GraphAxesShown() const {
    if (classic_) return {};
    return LayOutNumbers(graphArea_, shownContent_, QFontMetrics(NumbersFont()), devicePixelRatioF()).axes;
}

QString SkinView::GraphStatisticsText() const {
    switch (shownContent_.kind) {
        case GraphContent::Kind::Empty: return {};
        case GraphContent::Kind::Histogram:
            return QString::fromStdString(
                statisticsRegion_ ? StatisticsLine(StatisticsOf(regionCounts_), statisticsRegion_)
                                  : StatisticsLine(StatisticsOf(ShownLevelCounts(shownContent_))));
        case GraphContent::Kind::Run:
            return QStringLiteral("brightness run  %1 steps, %2 inside the picture")
                .arg(shownContent_.steps)
                .arg(shownContent_.samples.size());
    }
    return {};
}

QString SkinView::GraphHoverTextAt(QPoint pos) const {
    if (classic_) return {};
    const QRect plot = GraphPlotArea();
    if (plot == graphArea_ || !plot.contains(pos)) return {};
    const qreal dpr = devicePixelRatioF();
    const int x = static_cast<int>(std::floor((pos.x() - plot.left()) * dpr));
    return QString::fromStdString(ravix::GraphHoverText(shownContent_, x, qRound(plot.width() * dpr)));
}

void SkinView::ShowStatisticsOf(const std::optional<Region>& region, const Picture* picture) {
    // A region the picture does not hold counts nothing: the whole picture's then.
    statisticsRegion_ =
        picture && region && !RegionProblem(*region, picture->width(), picture->height()) ? region : std::nullopt;
    if (statisticsRegion_) regionCounts_ = LevelCountsIn(*picture, statisticsRegion_);
    update(graphArea_);
}

void SkinView::SetHoverText(const QString& text) {
    if (text == hoverText_) return;
    hoverText_ = text;
    update(graphArea_);
}

void SkinView::PaintGraphNumbers(QPainter& p) const {
    const QFont font = NumbersFont();
    const QFontMetrics fm(font);
    const qreal dpr = devicePixelRatioF();
    const NumbersLayout l = LayOutNumbers(graphArea_, shownContent_, fm, dpr);
    if (!l.numbers) return;
    p.save();
    p.fillRect(graphArea_, Rgb555Colour(kGraphBackground));
    p.setFont(font);
    p.setPen(Qt::black);
    const QRect plot = l.plot;
    const qreal bottom = plot.top() + plot.height(), left = plot.left();
    p.drawLine(QLineF(left - 0.5, plot.top(), left - 0.5, bottom + 0.5));
    p.drawLine(QLineF(left - 0.5, bottom + 0.5, plot.left() + plot.width(), bottom + 0.5));
    const int deviceHeight = qRound(plot.height() * dpr);
    for (const AxisTick& t : l.axes.across) {
        const qreal x = left + (t.offset + 0.5) / dpr;
        p.drawLine(QLineF(x, bottom + 0.5, x, bottom + 3.5));
        const QString text = QString::fromStdString(t.text);
        const int w = fm.horizontalAdvance(text);
        p.drawText(QPointF(std::clamp(x - w / 2.0, qreal(graphArea_.left()), qreal(graphArea_.right() - w)),
                           bottom + 4 + fm.ascent()),
                   text);
    }
    for (const AxisTick& t : l.axes.up) {
        const qreal y = plot.top() + (deviceHeight - 1 - t.offset + 0.5) / dpr;
        p.drawLine(QLineF(left - 3.5, y, left - 0.5, y));
        const QString text = QString::fromStdString(t.text);
        p.drawText(QPointF(left - 5 - fm.horizontalAdvance(text),
                           std::clamp(y + fm.ascent() / 2.0 - 1, qreal(plot.top() + fm.ascent()), bottom + fm.ascent() / 2.0)),
                   text);
    }
    p.drawText(QRect(graphArea_.left() + 2, graphArea_.top() + 1, graphArea_.width() - 4, 2 * fm.height() + 2),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, GraphStatisticsText());
    p.restore();
}

void SkinView::PaintGraphHover(QPainter& p) const {
    if (hoverText_.isEmpty()) return;
    p.save();
    p.setFont(NumbersFont());
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    const QRect plot = GraphPlotArea();
    const int w = fm.horizontalAdvance(hoverText_) + 8;
    const QRect box(plot.right() - w, plot.top() + 1, w, fm.height() + 2);
    p.fillRect(box, QColor(255, 255, 225));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.drawText(box, Qt::AlignCenter, hoverText_);
    p.restore();
}

QImage SkinView::GraphImage(qreal scale) const {
    const QRect plot = GraphPlotArea();
    const QSize device(qRound(plot.width() * scale), qRound(plot.height() * scale));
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
    if (!classic_) PaintGraphNumbers(p);
    p.drawImage(GraphPlotArea().topLeft(), GraphImage(devicePixelRatioF()));
    if (!classic_) PaintGraphHover(p);
}

void SkinView::mousePressEvent(QMouseEvent* e) {
    pressModifiers_ = e->modifiers();
    emit mouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void SkinView::mouseMoveEvent(QMouseEvent* e) {
    SetHoverText(GraphHoverTextAt(e->position().toPoint()));
    emit mouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}

void SkinView::mouseReleaseEvent(QMouseEvent* e) { emit mouseUp(e->button(), e->position().toPoint()); }

void SkinView::mouseDoubleClickEvent(QMouseEvent* e) {
    emit mouseDoubleClick(e->button(), e->position().toPoint());
}

void SkinView::leaveEvent(QEvent* e) {
    SetHoverText({});
    QWidget::leaveEvent(e);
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
