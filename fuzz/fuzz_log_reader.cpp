// LoadLogPicture alone on arbitrary text: it always loads, and the picture is
// exactly what the lines give (rows 0..59, columns 0..79, zero elsewhere);
// the same bytes read from memory give the same picture.
#include "fuzz_util.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/workbench/picture_load.h"

using namespace ravix;
using namespace ravix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteScratchFile("f.LOG", data, size);
    Workspace& ws = StaticWorkspace();
    FillPattern(ws.LoadedPicture, static_cast<unsigned>(size));
    ws.PictureLoaded = (size & 1) != 0;

    LoadOutcome outcome;
    try {
        outcome = LoadLogPicture(ws, path);
    } catch (const IoError& e) {
        std::fprintf(stderr, "IoError \"%s\" on a readable file of %zu bytes\n", e.what(), size);
        Fail("I/O error on a readable file", __FILE__, __LINE__);
    }
    FUZZ_CHECK(outcome == LoadOutcome::Loaded);
    FUZZ_CHECK(ws.PictureLoaded);
    PictureBuffer expected;
    ExpectedLogPicture(data, size, expected);
    FUZZ_CHECK(SameBytes(ws.LoadedPicture, expected));
    const PictureOrMessage decoded = DecodePictureForUser(data, size, PictureKind::Log);
    FUZZ_CHECK(decoded.picture && SameBytes(*decoded.picture, expected));
    return 0;
}
