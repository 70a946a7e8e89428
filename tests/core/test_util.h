// Small fixtures shared by the core tests.
#pragma once

#include <cstdint>
#include <memory>

#include "workspace/workspace.h"

namespace ravix::test {

// A fresh workspace on the heap, prepared as the main window prepares it.
inline std::unique_ptr<Workspace> MakeWorkspace() {
    auto ws = std::make_unique<Workspace>();
    InitWorkspaceForWindow(*ws);
    return ws;
}

inline void Fill(PictureBuffer& p, std::uint8_t v) { p.fill(v); }

inline std::uint8_t& At(PictureBuffer& p, int x, int y) { return p[y * kWidth + x]; }
inline std::uint8_t At(const PictureBuffer& p, int x, int y) { return p[y * kWidth + x]; }

// The grey ramp palette: entry i = (i >> 2, i >> 2, i >> 2).
inline void UseGreyRamp(Workspace& ws) {
    std::uint8_t pal[768];
    for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<std::uint8_t>(i >> 2);
    SetGreyLutFromPalette(ws, pal);
}

}  // namespace ravix::test
