// ReadLibraryPicture on any bytes, under each extension of the picture
// library's kinds in turn: it must return a picture of an allowed size or
// refuse with PictureFormatError, never crash, hang or leak. The same bytes
// decoded from memory must give the same result.
#include <cstring>

#include "fuzz_util.h"
#include "core/files/io_error.h"
#include "core/files/picture_formats.h"

using namespace ravix;
using namespace ravix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"p.png", "p.JPG", "p.jpeg", "p.tif", "p.webp", "p.gif", "p.pgm"};
    for (const char* name : kNames) {
        const std::string path = WriteScratchFile(name, data, size);
        const PictureKind kind = InputKindOf(path);
        FUZZ_CHECK(IsLibraryKind(kind));
        bool fromFile = false, fromMemory = false;
        Picture file, memory;
        try {
            file = ReadLibraryPicture(path);
            fromFile = true;
        } catch (const PictureFormatError& e) {
            FUZZ_CHECK(std::strlen(e.what()) > 0);
        } catch (const IoError& e) {
            std::fprintf(stderr, "IoError \"%s\" on a readable file of %zu bytes\n", e.what(), size);
            Fail("I/O error on a readable file", __FILE__, __LINE__);
        }
        try {
            memory = DecodeLibraryPicture(data, size, kind);
            fromMemory = true;
        } catch (const PictureFormatError&) {
        }
        FUZZ_CHECK(fromFile == fromMemory);
        if (!fromFile) continue;
        FUZZ_CHECK(!PictureSizeProblem(file.width(), file.height()));
        FUZZ_CHECK(file.size() == static_cast<std::size_t>(file.width()) * file.height());
        FUZZ_CHECK(file == memory);
    }
    return 0;
}
