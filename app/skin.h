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

// Where the splitters of the larger window stand; 0 (or a value that no
// longer fits) leaves a part its default size.
struct PanelSplits {
    int sideWidth = 0;     // the side panel, right of the picture
    int graphHeight = 0;   // the graph's view
    int treeHeight = 0;    // the filter tree (the history takes the rest)
    int scriptHeight = 0;  // the script panel at the bottom of the side panel
    bool operator==(const PanelSplits&) const = default;
};

// Where everything lies for a window size: at 640 x 480 as it always was.
// Larger, a menu bar under the title bar, the picture view takes the room
// left of a side panel, which holds from top to bottom the graph, the name
// of the loaded file, the picture buttons, the tree's search field, the
// tree, the repeat count, the history and the script panel; splitters
// between them move (PanelSplits).
struct SkinLayout {
    explicit SkinLayout(QSize window, const PanelSplits& splits = {});
    QSize window;
    bool classic;                  // 640 x 480
    int extraWidth, extraHeight;   // over 640 x 480
    bool statusShown;              // the status line has room under the picture
    QRect pictureOuter, pictureInner, graphOuter, graphInner;
    QRect pictureView;             // the picture view's area
    QRect graphView;               // the graph view's area; the graph is scaled into it
    QPoint pictureCaption, graphCaption;
    QRect statusLine;
    // The larger window's own (empty at 640 x 480).
    QRect menuBar, loadedName, loadButton, resetButton, useFilterButton, clearHistoryButton, search, tree,
        repeatCount, history, scriptPanel;
    // The splitters: beside the picture, under the graph, between tree and
    // history, above the script panel.
    QRect sideHandle, graphHandle, treeHandle, scriptHandle;
    // The splits as they stand in this layout (defaults filled in).
    PanelSplits splits;
};

// The skin for a window size, drawn at `scale` device pixels per window
// pixel (the screen's ratio, rounded) so it stays sharp on a dense screen.
QImage MakeSkin(QSize window = QSize(640, 480), int scale = 1, const PanelSplits& splits = {});
QImage MakeTitleBar(int width);     // width x 20
QImage MakeTitleButton(Glyph g);    // 20 x 20
QImage MakeRunLabel();              // 250 x 19
QImage MakeMenuIcon(Glyph g);       // 16 x 16, black on white

// Colour of row y (0..19) of the tube: blue at the edges, white in rows 9, 10.
QColor TubeRowColour(int y);

}  // namespace ravix::gui
