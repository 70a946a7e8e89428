// The main window's answer to "where is this point": its own title bar
// stands in for the system caption.
#pragma once

namespace ravix::gui {

constexpr int kHitClient = 1;   // HTCLIENT
constexpr int kHitCaption = 2;  // HTCAPTION

// x, y in client coordinates of a window `width` wide: the title bar and
// its buttons follow the right edge.
int HitTest(int x, int y, int width = 640);

// The window edges a press at (x, y) grabs to resize a window of that size:
// the outer bevel, 5 pixels, with corners 16 pixels along. Bit 0 top,
// 1 left, 2 right, 3 bottom (Qt::Edges' values); 0 for none.
int ResizeEdgesAt(int x, int y, int width, int height);

}  // namespace ravix::gui
