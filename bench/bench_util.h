#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/workbench/workspace.h"

namespace ravix::bench {

// A workspace holding a sample picture (the texture sample when present,
// else a deterministic pattern) and the grey ramp palette.
inline Workspace& SampleWorkspace() {
    static Workspace* ws = [] {
        auto* w = new Workspace;
        InitWorkspaceForWindow(*w);
        std::uint8_t pal[768];
        for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<std::uint8_t>(i >> 2);
        SetGreyLutFromPalette(*w, pal);
        std::FILE* f = std::fopen(RAVIX_SAMPLES_DIR "/TEXTURE.VGA", "rb");
        bool ok = f && std::fread(w->LoadedPicture.data(), 1, kPixels, f) == static_cast<std::size_t>(kPixels);
        if (f) std::fclose(f);
        if (!ok)
            for (int i = 0; i < kPixels; ++i) w->LoadedPicture[i] = static_cast<std::uint8_t>((i * 7919u) >> 5);
        w->CurrentPicture = w->LoadedPicture;
        return w;
    }();
    return *ws;
}

// The sample repeated over a picture of any size.
inline Picture TiledSample(int width, int height) {
    const Picture& sample = SampleWorkspace().LoadedPicture;
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = sample[(y % kHeight) * kWidth + x % kWidth];
    return p;
}

// Restores the sample picture, so repeated passes work on real data.
inline void Restore(Workspace& ws) { ws.CurrentPicture = ws.LoadedPicture; }

// Names pair up by what follows the first '/': "Ravix/Blur" is compared
// with "OpenCV/Blur" in the table printed at the end of a run.
inline constexpr const char* kOurs = "Ravix/";
inline constexpr const char* kOpenCv = "OpenCV/";

}  // namespace ravix::bench
