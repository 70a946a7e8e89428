// The main window's answer to "where is this point": its own title bar
// stands in for the system caption.
#pragma once

namespace ravix::gui {

constexpr int kHitClient = 1;   // HTCLIENT
constexpr int kHitCaption = 2;  // HTCAPTION

// x, y in client coordinates.
int HitTest(int x, int y);

}  // namespace ravix::gui
