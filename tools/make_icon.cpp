// make_icon OUTDIR NAME: the application icon in the hicolor layout,
// OUTDIR/hicolor/scalable/apps/NAME.svg and OUTDIR/hicolor/SxS/apps/NAME.png.
// One drawing in a 256-unit square, written once as SVG text and once through
// QPainter, so the vector and the pixel icons show the same picture: a grey
// ramp with a brightness run across it and a histogram below, on the
// workbench's blue.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

// One filled rectangle in the 256-unit square; radius rounds the corners equally in both
// directions, and 0 leaves them square. Svg and Png both walk the same list of these, so a shape
// added in Boxes appears in both outputs.
struct Box {
    double x, y, w, h, radius;
    QColor fill;
};

const QColor kBlue(0x03, 0x86, 0xbd);
const QColor kRun(0xff, 0xb0, 0x00);
constexpr double kRunWidth = 8;
const QPolygonF kRunPoints{{52, 146}, {80, 126}, {112, 138}, {144, 88}, {176, 102}, {204, 62}};
constexpr int kBarHeights[8] = {12, 22, 34, 44, 38, 26, 18, 10};

// List order is paint order: the blue ground comes first, then the white frame, and the ramp and
// bars cover them.
std::vector<Box> Boxes() {
    std::vector<Box> boxes{{16, 16, 224, 224, 40, kBlue}, {42, 42, 172, 124, 4, Qt::white}};
    for (int i = 0; i < 8; ++i) {
        // Adding 3 before dividing by 7 rounds to the nearest level: i = 1 gives 258 / 7 = 36, and
        // i = 7 gives exactly 255.
        const int grey = (255 * i + 3) / 7;
        // Eight strips of 20 units span x 48 to 208, leaving 6 units of the white frame visible on
        // each side.
        boxes.push_back({48.0 + 20 * i, 48, 20, 112, 0, QColor(grey, grey, grey)});
    }
    // The bars stand on y = 218, so a height of 44 starts at 174. The offset of 3 centres each
    // 14-unit bar under its 20-unit strip.
    for (int i = 0; i < 8; ++i)
        boxes.push_back({51.0 + 20 * i, 218.0 - kBarHeights[i], 14, double(kBarHeights[i]), 0, Qt::white});
    return boxes;
}

QString Svg() {
    QString s = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    for (const Box& b : Boxes()) {
        s += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"").arg(b.x).arg(b.y).arg(b.w).arg(b.h);
        // With ry left out, SVG takes it from rx, which matches the equal radii Png passes.
        if (b.radius > 0) s += QStringLiteral(" rx=\"%1\"").arg(b.radius);
        s += QStringLiteral(" fill=\"%1\"/>\n").arg(b.fill.name());
    }
    QStringList points;
    for (const QPointF& p : kRunPoints) points << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    s += QStringLiteral(
             "  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
             "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
             .arg(points.join(QLatin1Char(' ')), kRun.name())
             .arg(kRunWidth);
    s += QStringLiteral("</svg>\n");
    return s;
}

QImage Png(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the rounded ground are
    // never painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing stays in 256-unit coordinates; at size 48 the factor is 0.1875, so the 8-unit run
    // becomes 1.5 pixels wide.
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    for (const Box& b : Boxes()) {
        p.setBrush(b.fill);
        p.drawRoundedRect(QRectF(b.x, b.y, b.w, b.h), b.radius, b.radius);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kRun, kRunWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(kRunPoints);
    return image;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The operands run left to right, as the folder must exist before the file can be opened in
    // it.
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTDIR NAME\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool ok = Write(dir + QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg"), Svg().toUtf8());
    for (int size : {48, 128, 256}) {
        const QString path = dir + QStringLiteral("%1x%1/apps/").arg(size) + name + QStringLiteral(".png");
        ok = ok && QDir().mkpath(QFileInfo(path).path()) && Png(size).save(path, "PNG");
    }
    if (!ok) {
        std::fprintf(stderr, "make_icon: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}
