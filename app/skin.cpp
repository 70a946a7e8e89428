#include "app/skin.h"

#include <QPainter>
#include <QRect>
#include <algorithm>

namespace ravix::gui {
namespace {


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

namespace {

// The menu bar's height and the gaps between the side panel's parts.
constexpr int kMenuRoom = 22;
constexpr int kGap = 6;
constexpr int kMargin = 13;  // from the window's right and bottom edges
constexpr int kLeastSide = 300, kMostSide = 560, kLeastPicture = 240;
constexpr int kLeastTree = 60, kLeastHistory = 40, kLeastScript = 150;

// The frame round a view as the classic skin has it: a 5-pixel bevel left,
// 4 above and right, 5 below; the view one row into the inner area.
void FrameAround(QRect view, QRect* outer, QRect* inner) {
    *inner = QRect(QPoint(view.left(), view.top() - 1), QPoint(view.right() + 1, view.bottom()));
    *outer = inner->adjusted(-5, -4, 4, 5);
}

}  // namespace

SkinLayout::SkinLayout(QSize w, const PanelSplits& wanted) : window(w.expandedTo(QSize(640, 480))) {
    extraWidth = window.width() - 640;
    extraHeight = window.height() - 480;
    classic = extraWidth == 0 && extraHeight == 0;
    if (classic) {
        statusShown = false;
        pictureOuter = QRect(QPoint(18, 45), QPoint(347, 294));
        pictureInner = QRect(QPoint(23, 49), QPoint(343, 289));
        graphOuter = QRect(QPoint(356, 45), QPoint(621, 254));
        graphInner = QRect(QPoint(361, 49), QPoint(617, 249));
        pictureView = QRect(23, 50, 320, 240);
        graphView = QRect(361, 50, 256, 200);
        pictureCaption = QPoint(19, 27);
        graphCaption = QPoint(357, 28);
        statusLine = QRect(16, pictureOuter.bottom() + 5, pictureOuter.width() + 2, 17);
        return;
    }
    statusShown = true;
    const int W = window.width(), H = window.height();
    const int top = 25 + kMenuRoom;
    menuBar = QRect(5, 25, W - 10, kMenuRoom);
    const int frameTop = top + 20;
    const int bottom = H - kMargin;  // the last row the side panel may use
    // The side panel: a quarter of the width unless moved, never so wide
    // that the picture has no room.
    const int mostSide = std::max(kLeastSide, std::min(kMostSide * 2, W - kMargin - 18 - kLeastPicture - kGap));
    int side = wanted.sideWidth > 0 ? wanted.sideWidth : std::clamp(W / 4, kLeastSide, kMostSide);
    side = std::clamp(side, kLeastSide, mostSide);
    const int x0 = W - kMargin - side;

    // The picture: all the room left of the panel, its status line below.
    const int pictureBottom = bottom - 22;
    pictureOuter = QRect(QPoint(18, frameTop), QPoint(x0 - kGap - 3, pictureBottom));
    pictureInner = pictureOuter.adjusted(5, 4, -4, -5);
    pictureView = QRect(pictureInner.left(), pictureInner.top() + 1, pictureInner.width() - 1, pictureInner.height() - 1);
    pictureCaption = QPoint(19, top + 2);
    statusLine = QRect(16, pictureOuter.bottom() + 5, pictureOuter.width() + 2, 17);
    sideHandle = QRect(pictureOuter.right() + 1, frameTop, x0 - pictureOuter.right() - 1, pictureOuter.height());

    // The graph: as wide as the panel, in the classic proportion up to a
    // quarter of the window's height and 300 pixels, unless moved.
    const int graphWidth = side - 10;
    const int defaultGraph = std::clamp(std::min(graphWidth * 200 / 256, H / 4), 120, 300);
    // What the panel needs below the graph at the least.
    const int below = 17 + 25 + 22 + 22 + 5 * kGap + 4 + kLeastTree + kLeastHistory + kLeastScript;
    const int mostGraph = std::max(120, bottom - frameTop - 10 - below);
    const int graphHeight = std::clamp(wanted.graphHeight > 0 ? wanted.graphHeight : defaultGraph, 120, mostGraph);
    graphView = QRect(x0 + 5, frameTop + 5, graphWidth, graphHeight);
    FrameAround(graphView, &graphOuter, &graphInner);
    graphCaption = QPoint(x0 + 1, top + 3);

    int y = graphOuter.bottom() + 1;
    graphHandle = QRect(x0, y, side, kGap);
    y += kGap;
    loadedName = QRect(x0, y, side, 17);
    y += 17 + kGap;
    const int buttonWidth = (side - 3 * 4) / 4;
    loadButton = QRect(x0, y, buttonWidth, 25);
    resetButton = loadButton.translated(buttonWidth + 4, 0);
    useFilterButton = resetButton.translated(buttonWidth + 4, 0);
    clearHistoryButton = QRect(useFilterButton.right() + 5, y, x0 + side - useFilterButton.right() - 5, 25);
    y += 25 + kGap;
    search = QRect(x0, y, side, 22);
    y += 22 + 4;

    // Tree, repeat count, history and script panel share the rest.
    const int room = bottom + 1 - y - 22 - 4 - 2 * kGap;
    const int mostScript = std::max(kLeastScript, room - kLeastTree - kLeastHistory);
    const int scriptHeight = std::clamp(wanted.scriptHeight > 0 ? wanted.scriptHeight : 201, kLeastScript, mostScript);
    const int shared = room - scriptHeight;
    const int mostTree = std::max(kLeastTree, shared - kLeastHistory);
    const int treeHeight = std::clamp(wanted.treeHeight > 0 ? wanted.treeHeight : shared * 5 / 8, kLeastTree, mostTree);
    tree = QRect(x0, y, side, treeHeight);
    y += treeHeight;
    treeHandle = QRect(x0, y, side, kGap);
    y += kGap;
    repeatCount = QRect(x0, y, 100, 22);
    y += 22 + 4;
    history = QRect(x0, y, side, shared - treeHeight);
    y += history.height();
    scriptHandle = QRect(x0, y, side, kGap);
    y += kGap;
    scriptPanel = QRect(x0, y, side, bottom + 1 - y);
    splits = PanelSplits{side, graphHeight, treeHeight, scriptPanel.height()};
}

QImage MakeSkin(QSize window, int scale, const PanelSplits& splits) {
    const SkinLayout l(window, splits);
    scale = std::max(scale, 1);
    auto dev = [scale](QRect r) { return QRect(r.topLeft() * scale, r.size() * scale); };
    QImage img(l.window * scale, QImage::Format_RGB32);
    img.fill(kSkinBlue);
    DrawBevel(img, dev(QRect(QPoint(0, 0), l.window)), dev(QRect(QPoint(5, 5), l.window - QSize(10, 10))), true,
              kSkinBlue);
    DrawBevel(img, dev(l.pictureOuter), dev(l.pictureInner), false, kSkinBlue);
    DrawBevel(img, dev(l.graphOuter), dev(l.graphInner), false, kSkinBlue);
    {
        QPainter p(&img);
        p.fillRect(dev(l.pictureInner), kSkinBlue);
        p.fillRect(dev(l.graphInner), kGraphAreaGrey);
    }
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
