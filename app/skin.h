// The window's pictures, drawn by code: the skin, the title-bar tube, the
// three title buttons, the "Brightness run" label and the menu icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

namespace ravix::gui {

inline const QColor kSkinBlue(3, 134, 189);
inline const QColor kGraphAreaGrey(111, 112, 111);

enum class Glyph { Info, Underscore, Cross };

// The face of the skin's captions and of the label picture.
QFont CaptionFont();

// Where the skin's frames lie for a window size: at 640 x 480 as they always
// were; larger, the picture frame takes the extra width and height (less a
// status line's room once there is some), the graph frame a third of the
// extra width and all the extra height; the script panel keeps to the
// bottom right.
struct SkinLayout {
    explicit SkinLayout(QSize window);
    QSize window;
    int extraWidth, extraHeight;   // over 640 x 480
    bool statusShown;              // the status line has room under the picture
    QRect pictureOuter, pictureInner, graphOuter, graphInner;
    QRect pictureView;             // the picture view's area
    QRect graphView;               // the graph view's area; the graph is scaled into it
    QPoint pictureCaption, graphCaption;
};

// The skin for a window size, drawn at `scale` device pixels per window
// pixel (the screen's ratio, rounded) so it stays sharp on a dense screen.
QImage MakeSkin(QSize window = QSize(640, 480), int scale = 1);
QImage MakeTitleBar(int width);     // width x 20
QImage MakeTitleButton(Glyph g);    // 20 x 20
QImage MakeRunLabel();              // 250 x 19
QImage MakeMenuIcon(Glyph g);       // 16 x 16, black on white

// Colour of row y (0..19) of the tube: blue at the edges, white in rows 9, 10.
QColor TubeRowColour(int y);

}  // namespace ravix::gui
