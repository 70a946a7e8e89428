// Small fixtures shared by the core tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/workbench/workspace.h"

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
inline std::uint8_t& At(Picture& p, int x, int y) { return p.at(x, y); }
inline std::uint8_t At(const Picture& p, int x, int y) { return p.at(x, y); }

// A 320 x 200 picture and its fixed-size buffer, for the tests written with buffers.
inline PictureBuffer Buffer(const Picture& p) {
    PictureBuffer b{};
    std::copy(p.begin(), p.begin() + std::min<std::size_t>(p.size(), b.size()), b.begin());
    return b;
}
inline void Assign(Picture& p, const PictureBuffer& b) { p = Picture(kWidth, kHeight, b.data()); }

// The grey ramp palette: entry i = (i >> 2, i >> 2, i >> 2).
inline void UseGreyRamp(Workspace& ws) {
    std::uint8_t pal[768];
    for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<std::uint8_t>(i >> 2);
    SetGreyLutFromPalette(ws, pal);
}

}  // namespace ravix::test
