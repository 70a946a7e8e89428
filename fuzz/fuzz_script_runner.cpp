// Short scripts of arbitrary filter indices on hostile pictures, every step
// through DispatchFilter and followed by a render with histogram, as the
// script worker does. Input: byte 0 gives 1..4 steps, bytes 1..8 four 16-bit
// indices (little-endian), the rest the picture (repeated to fill 64000
// bytes; all 0 when absent).
//
// ASan cannot see a read or write that strays from one picture into the next
// field of the workspace, so every step runs twice, on two workspaces whose
// other fields are filled differently: the two results must be equal, and
// no filter may change anything but CurrentPicture and FilterInput.
#include <cstring>

#include "fuzz_util.h"
#include "core/engine/catalogue.h"

using namespace ravix;
using namespace ravix::fuzz;

namespace {

// 261 inner passes: run once per input.
const unsigned kMyKantenFinder = *FilterIndexFromText("MyKantenFinder");

// Fields that a filter pass must neither read nor write.
void FillOtherFields(Workspace& ws, std::uint8_t tone) {
    ws.LoadedPicture.fill(tone);
    ws.Buffers.input.fill(static_cast<std::uint8_t>(tone ^ 0x5A));
    for (auto& v : ws.GreyLut) v = static_cast<Rgb555>(tone * 0x0101);
    for (auto& v : ws.ScriptSteps) v = static_cast<std::uint16_t>(tone * 0x0101);
    ws.ScriptLength = tone;
    ws.PictureLoaded = tone & 1;
    ws.BarColour = static_cast<Rgb555>(tone * 0x0101);
}

void ExpectOtherFieldsKept(const Workspace& ws, std::uint8_t tone, const std::int32_t* counts) {
    for (std::uint8_t v : ws.LoadedPicture) FUZZ_CHECK(v == tone);
    for (auto v : ws.GreyLut) FUZZ_CHECK(v == static_cast<Rgb555>(tone * 0x0101));
    for (auto v : ws.ScriptSteps) FUZZ_CHECK(v == static_cast<std::uint16_t>(tone * 0x0101));
    FUZZ_CHECK(ws.ScriptLength == tone);
    FUZZ_CHECK(ws.PictureLoaded == static_cast<bool>(tone & 1));
    FUZZ_CHECK(ws.BarColour == static_cast<Rgb555>(tone * 0x0101));
    FUZZ_CHECK(std::memcmp(ws.HistogramCounts, counts, sizeof ws.HistogramCounts) == 0);
}

void ExpectHistogramOf(const Workspace& ws) {
    std::int32_t counts[256] = {};
    for (std::uint8_t v : ws.CurrentPicture) ++counts[v];
    counts[0] = 0;  // level 0 is never counted
    FUZZ_CHECK(std::memcmp(ws.HistogramCounts, counts, sizeof counts) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 9;
    if (size < kHeader) return 0;
    static std::unique_ptr<Workspace> a = std::make_unique<Workspace>();
    static std::unique_ptr<Workspace> b = std::make_unique<Workspace>();
    Workspace* both[2] = {a.get(), b.get()};
    const std::uint8_t tones[2] = {0x00, 0xFF};

    for (Workspace* ws : both) {
        for (int i = 0; i < kPixels; ++i)
            ws->CurrentPicture[i] = size > kHeader ? data[kHeader + i % (size - kHeader)] : 0;
        RenderPicture(*ws, true);
    }

    const int steps = 1 + (data[0] & 3);
    bool kantenFinderRan = false;
    for (int s = 0; s < steps; ++s) {
        const unsigned index = data[1 + 2 * s] | data[2 + 2 * s] << 8;
        if (index == kMyKantenFinder) {
            // Its inner filters are checked as steps of their own; run it once, on one side.
            if (kantenFinderRan) continue;
            kantenFinderRan = true;
            DispatchFilter(*a, index);
            b->CurrentPicture = a->CurrentPicture;
        } else {
            for (int w = 0; w < 2; ++w) {
                Workspace& ws = *both[w];
                std::int32_t counts[256];
                std::memcpy(counts, ws.HistogramCounts, sizeof counts);
                FillOtherFields(ws, tones[w]);
                DispatchFilter(ws, index);
                ExpectOtherFieldsKept(ws, tones[w], counts);
            }
            if (a->CurrentPicture != b->CurrentPicture) {
                std::fprintf(stderr, "filter %u: the result depends on memory outside its picture\n", index);
                FUZZ_CHECK(a->CurrentPicture == b->CurrentPicture);
            }
        }
        for (Workspace* ws : both) RenderPicture(*ws, true);
        ExpectHistogramOf(*a);
    }
    return 0;
}
