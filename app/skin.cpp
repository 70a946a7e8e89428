/*
 * Draws the window's decoration into QImages: bevels and the title tube pixel by pixel, fills,
 * glyphs and text with QPainter. SkinLayout turns a window size into rectangles in window pixels;
 * MakeSkin scales these to device pixels, shades the frames and sets the image's pixel ratio just
 * before the captions. The title bar and its buttons share the row colours of TubeRowColour, so a
 * button blends into the bar. Nothing is kept between calls.
 */
#include "app/skin.h"

#include <QPainter>
#include <QRect>
#include <algorithm>

namespace ravix::gui {
namespace {

// The status line's height and the gap above it.
constexpr int kStatusRoom = 20;

// Blends from a (t = 0) to b (t = 1); t must lie in 0..1 to keep the channels within 0..255. The
// added 0.5 makes the cast round to nearest: skin blue to white at t = 4/9 gives green 187.78,
// stored as 188.
QColor Mix(const QColor& a, const QColor& b, double t) {
    auto ch = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

// A bevel between an outer rectangle and the area inside it: the side a
// pixel is closest to decides whether it is lit or shaded, and the shade
// fades towards the inner area.
void DrawBevel(QImage& img, QRect outer, QRect inner, bool raised, const QColor& base) {
    // The widest side sets the length of the fade, at least 1 because it is a divisor below. The
    // picture frame's sides are 5, 4, 4 and 5 pixels at scale 1, so depth is 5.
    const int depth = std::max({inner.left() - outer.left(), inner.top() - outer.top(),
                                outer.right() - inner.right(), outer.bottom() - inner.bottom(), 1});
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (inner.contains(x, y)) continue;
            const int dTop = y - outer.top(), dLeft = x - outer.left();
            const int dBottom = outer.bottom() - y, dRight = outer.right() - x;
            const int nearLeadEdge = std::min(dTop, dLeft);
            const int nearTrailEdge = std::min(dBottom, dRight);
            // A tie, as in the top right and bottom left corners, goes to the top and left sides.
            const bool leading = nearLeadEdge <= nearTrailEdge;
            const int d = leading ? nearLeadEdge : nearTrailEdge;
            // With depth 5, d = 0..4 gives 0.75, 0.6, 0.45, 0.3 and 0.15; the cap on d keeps the
            // shade from reaching zero.
            const double strength = 0.75 * (depth - std::min(d, depth - 1)) / depth;
            const bool light = leading == raised;
            img.setPixelColor(x, y, Mix(base, light ? QColor(Qt::white) : QColor(Qt::black), strength));
        }
    }
}

// The painter works in window pixels whatever the image's device pixel ratio.
void DrawCaption(QImage& img, QPoint topLeft, const QString& text) {
    QPainter p(&img);
    p.setFont(CaptionFont());
    p.setPen(Qt::white);
    const int width = static_cast<int>(img.width() / img.devicePixelRatio());
    p.drawText(QRect(topLeft, QSize(width - topLeft.x(), 17)), Qt::AlignLeft | Qt::AlignTop, text);
}

void DrawGlyph(QPainter& p, Glyph g, QRect box) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // In a box 10 wide at x = 5 the centre rounds down to 9, so two-pixel strokes fill columns 9
    // and 10, the middle pair.
    const int cx = box.center().x();
    switch (g) {
        case Glyph::Info:
            p.drawRect(cx, box.top() + 1, 2, 2);
            p.drawRect(cx, box.top() + 5, 2, box.height() - 6);
            break;
        case Glyph::Underscore:
            p.drawRect(box.left() + 2, box.bottom() - 2, box.width() - 4, 2);
            break;
        case Glyph::Cross: {
            QPen pen(Qt::black, 2);
            p.setPen(pen);
            p.drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.bottom() - 1);
            p.drawLine(box.right() - 1, box.top() + 1, box.left() + 1, box.bottom() - 1);
            break;
        }
    }
}

}  // namespace

QFont CaptionFont() {
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(14);  // descenders of "Histogramm" stay under the 19-pixel run label
    return f;
}

QColor TubeRowColour(int y) {
    const int fromEdge = std::min(y, 19 - y);  // 0 at rows 0 and 19, 9 at rows 9 and 10
    // Rows outside 0..19 would make the factor negative, which Mix does not handle.
    return Mix(kSkinBlue, Qt::white, fromEdge / 9.0);
}

// Smaller windows are laid out as 640 x 480, so the extras are never negative.
SkinLayout::SkinLayout(QSize w) : window(w.expandedTo(QSize(640, 480))) {
    extraWidth = window.width() - 640;
    extraHeight = window.height() - 480;
    // With 19 extra rows the picture takes them all; with 20 they go to the status line and the
    // picture is back to its base height.
    statusShown = extraHeight >= kStatusRoom;
    // The graph takes a third of the extra width and all the extra height;
    // the picture the rest, less the status line's room.
    const int gw = extraWidth / 3, gh = extraHeight;
    // A 940 x 580 window has extras 300 and 100: gw = 100, gh = 100, dw = 200, dh = 80.
    const int dw = extraWidth - gw, dh = extraHeight - (statusShown ? kStatusRoom : 0);
    // Rectangles made from two points include both corners. The picture's right edge and the
    // graph's left edge both move by dw, which keeps the gap between the frames constant.
    pictureOuter = QRect(QPoint(18, 45), QPoint(347 + dw, 294 + dh));
    pictureInner = QRect(QPoint(23, 49), QPoint(343 + dw, 289 + dh));
    graphOuter = QRect(QPoint(356 + dw, 45), QPoint(621 + dw + gw, 254 + gh));
    graphInner = QRect(QPoint(361 + dw, 49), QPoint(617 + dw + gw, 249 + gh));
    pictureView = QRect(23, 50, 320 + dw, 240 + dh);
    graphView = QRect(361 + dw, 50, 256 + gw, 200 + gh);
    pictureCaption = QPoint(19, 27);
    graphCaption = QPoint(357 + dw, 28);
}

QImage MakeSkin(QSize window, int scale) {
    const SkinLayout l(window);
    scale = std::max(scale, 1);
    // Scales the size, not the corners, since right() and bottom() are inclusive: columns 0..4 at
    // scale 2 must become 0..9, not 0..8.
    auto dev = [scale](QRect r) { return QRect(r.topLeft() * scale, r.size() * scale); };
    QImage img(l.window * scale, QImage::Format_RGB32);
    img.fill(kSkinBlue);
    DrawBevel(img, dev(QRect(QPoint(0, 0), l.window)), dev(QRect(QPoint(5, 5), l.window - QSize(10, 10))), true,
              kSkinBlue);
    DrawBevel(img, dev(l.pictureOuter), dev(l.pictureInner), false, kSkinBlue);
    DrawBevel(img, dev(l.graphOuter), dev(l.graphInner), false, kSkinBlue);
    {
        // The block ends this painter before DrawCaption opens its own, as an image takes one
        // painter at a time.
        QPainter p(&img);
        p.fillRect(dev(l.pictureInner), kSkinBlue);
        p.fillRect(dev(l.graphInner), kGraphAreaGrey);
    }
    // Must follow the fills, whose rectangles are already in device pixels, and precede the
    // captions, whose positions are in window pixels.
    img.setDevicePixelRatio(scale);
    DrawCaption(img, l.pictureCaption, QStringLiteral("Calculated picture"));
    DrawCaption(img, l.graphCaption, QStringLiteral("Histogramm"));
    return img;
}

QImage MakeTitleBar(int width) {
    QImage img(width, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        const QRgb c = TubeRowColour(y).rgb();
        for (int x = 0; x < width; ++x) img.setPixel(x, y, c);
    }
    return img;
}

QImage MakeTitleButton(Glyph g) {
    // The tube's colour depends on the row alone, so this square matches the bar wherever the
    // button sits.
    QImage img = MakeTitleBar(20);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 1, 17, 17);  // outline from (1, 1) to (18, 18)
    DrawGlyph(p, g, QRect(5, 5, 10, 10));
    return img;
}

QImage MakeRunLabel() {
    QImage img(250, 19, QImage::Format_RGB32);
    img.fill(kSkinBlue);
    // Same offset as the "Histogramm" caption it covers.
    DrawCaption(img, QPoint(2, 3), QStringLiteral("Brightness run"));
    return img;
}

QImage MakeMenuIcon(Glyph g) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The box leaves 3 pixels free at the sides and 2 above and below.
    DrawGlyph(p, g, QRect(3, 2, 10, 12));
    return img;
}

}  // namespace ravix::gui
