// The window's pictures, drawn by code: the skin, the title-bar tube, the
// three title buttons, the "Brightness run" label and the menu icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

namespace ravix::gui {

inline const QColor kSkinBlue(3, 134, 189);
inline const QColor kGraphAreaGrey(111, 112, 111);

enum class Glyph { Info, Underscore, Cross };

// The face of the skin's captions and of the label picture.
QFont CaptionFont();

QImage MakeSkin();                  // 640 x 480
QImage MakeTitleBar(int width);     // width x 20
QImage MakeTitleButton(Glyph g);    // 20 x 20
QImage MakeRunLabel();              // 250 x 19
QImage MakeMenuIcon(Glyph g);       // 16 x 16, black on white

// Colour of row y (0..19) of the tube: blue at the edges, white in rows 9, 10.
QColor TubeRowColour(int y);

}  // namespace ravix::gui
