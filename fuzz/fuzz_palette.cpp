// LoadGreyLut on arbitrary palette files: fewer than 768 bytes fail with the
// end-of-file error and leave GreyLut alone; otherwise the first 768 bytes
// give the 256 entries, components halved and packed without masking.
#include <cstring>

#include "fuzz_util.h"
#include "core/files/io_error.h"

using namespace ravix;
using namespace ravix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteScratchFile("GRAY2.PAL", data, size);
    Workspace& ws = StaticWorkspace();
    for (int i = 0; i < 256; ++i) ws.GreyLut[i] = static_cast<Rgb555>(i * 257 + size);
    Rgb555 before[256];
    std::memcpy(before, ws.GreyLut, sizeof before);

    try {
        LoadGreyLut(ws, path.c_str());
    } catch (const IoError& e) {
        FUZZ_CHECK(size < 768);
        FUZZ_CHECK(e.kind() == IoKind::ReadPastEnd);
        FUZZ_CHECK(std::memcmp(before, ws.GreyLut, sizeof before) == 0);
        return 0;
    }
    FUZZ_CHECK(size >= 768);
    for (int i = 0; i < 256; ++i) {
        unsigned r = data[3 * i] >> 1, g = data[3 * i + 1] >> 1, b = data[3 * i + 2] >> 1;
        FUZZ_CHECK(ws.GreyLut[i] == static_cast<Rgb555>((r << 10) | (g << 5) | b));
    }
    return 0;
}
