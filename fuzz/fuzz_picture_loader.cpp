// LoadPictureFile on every kind of file. The first input byte picks the last
// three characters of the file name (VGA, PPM, LOG, or three bytes taken from
// the input) and whether the name is a file, a missing file or a directory;
// the rest is the file. The result is checked against what the
// name and the bytes demand: the size messages, LoadedPicture and
// PictureLoaded untouched on a size failure, and the exact picture on success.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "fuzz_util.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/workbench/picture_load.h"

using namespace ravix;
using namespace ravix::fuzz;

namespace {

void ExpectUnchanged(const Workspace& ws, const Picture& before, bool loadedBefore) {
    FUZZ_CHECK(ws.LoadedPicture == before);
    FUZZ_CHECK(ws.PictureLoaded == loadedBefore);
}

// The same bytes read from memory as the kind the name gives: the same
// picture, or (expected null) a refusal with the same size reason.
void ExpectSameFromMemory(const std::uint8_t* file, std::size_t size, FileKind kind, const PictureBuffer* expected) {
    const PictureKind as = kind == FileKind::Log ? PictureKind::Log : kind == FileKind::Ppm ? PictureKind::Ppm : PictureKind::Raw;
    const PictureOrMessage decoded = DecodePictureForUser(file, size, as);
    if (expected) {
        FUZZ_CHECK(decoded.picture && SameBytes(*decoded.picture, *expected));
    } else {
        FUZZ_CHECK(!decoded.picture && decoded.message == (kind == FileKind::Ppm ? kPpmTooSmallReason : kRawTooSmallReason));
    }
}

void ExpectMessage(LoadOutcome outcome, MessageKind kind, const char* text) {
    LoadMessage m = MessageFor(outcome);
    FUZZ_CHECK(m.kind == kind);
    FUZZ_CHECK(text ? (m.text && std::strcmp(m.text, text) == 0) : m.text == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string suffix;
    std::size_t skip = 1;
    switch (data[0] & 3) {
        case 0: suffix = (data[0] & 4) ? "vga" : "VGA"; break;
        case 1: suffix = (data[0] & 4) ? "pPm" : "PPM"; break;
        case 2: suffix = (data[0] & 4) ? "log" : "LOG"; break;
        default:
            if (size < 4) return 0;
            for (int i = 1; i <= 3; ++i) suffix += (data[i] == 0 || data[i] == '/') ? '_' : static_cast<char>(data[i]);
            skip = 4;
    }
    const std::uint8_t* file = data + skip;
    const std::size_t fileSize = size - skip;
    Workspace& ws = StaticWorkspace();
    FillPattern(ws.LoadedPicture, static_cast<unsigned>(size));
    ws.PictureLoaded = (data[0] & 8) != 0;
    const Picture before = ws.LoadedPicture;
    const bool loadedBefore = ws.PictureLoaded;

    if (data[0] & 0x30) {
        // Nothing to read: a missing file, or (both bits) a directory.
        std::string path = ScratchDir() + "/missing" + suffix;
        if ((data[0] & 0x30) == 0x30) {
            path = ScratchDir() + "/dir" + suffix;
            mkdir(path.c_str(), 0700);
        }
        try {
            FUZZ_CHECK(LoadPictureFile(ws, path) == LoadOutcome::OpenFailed);
            ExpectMessage(LoadOutcome::OpenFailed, MessageKind::Warning, kOpenErrorText);
            FUZZ_CHECK(!ws.PictureLoaded);
            FUZZ_CHECK(ws.LoadedPicture == before);
        } catch (const IoError&) {
            // A directory may open and then fail to read, as a failing disk does.
            FUZZ_CHECK((data[0] & 0x30) == 0x30 && ws.PictureLoaded == loadedBefore);
        }
        rmdir(path.c_str());
        return 0;
    }

    const std::string path = WriteScratchFile("p" + suffix, file, fileSize);

    LoadOutcome outcome;
    try {
        outcome = LoadPictureFile(ws, path);
    } catch (const IoError& e) {
        // A complete, readable file: only a failing disk may raise an I/O error.
        std::fprintf(stderr, "IoError \"%s\" on a readable file of %zu bytes\n", e.what(), fileSize);
        Fail("I/O error on a readable file", __FILE__, __LINE__);
    }

    PictureBuffer expected;
    switch (KindOfName(path)) {
        case FileKind::Log:
            FUZZ_CHECK(outcome == LoadOutcome::Loaded);
            ExpectedLogPicture(file, fileSize, expected);
            break;
        case FileKind::Ppm:
            if (fileSize < 76814) {
                FUZZ_CHECK(outcome == LoadOutcome::PpmTooSmall);
                ExpectMessage(outcome, MessageKind::Error, kPpmSizeErrorText);
                ExpectUnchanged(ws, before, loadedBefore);
                ExpectSameFromMemory(file, fileSize, FileKind::Ppm, nullptr);
                return 0;
            }
            FUZZ_CHECK(outcome == LoadOutcome::Loaded);
            for (int i = 0; i < kPixels; ++i) expected[i] = static_cast<std::uint8_t>(file[14 + i] * 4);
            break;
        case FileKind::Raw:
            if (fileSize < 64000) {
                FUZZ_CHECK(outcome == LoadOutcome::RawTooSmall);
                ExpectMessage(outcome, MessageKind::Error, kRawSizeErrorText);
                ExpectUnchanged(ws, before, loadedBefore);
                ExpectSameFromMemory(file, fileSize, FileKind::Raw, nullptr);
                return 0;
            }
            FUZZ_CHECK(outcome == LoadOutcome::Loaded);
            std::memcpy(expected.data(), file, kPixels);
            break;
    }
    ExpectMessage(outcome, MessageKind::None, nullptr);
    FUZZ_CHECK(ws.PictureLoaded);
    FUZZ_CHECK(SameBytes(ws.LoadedPicture, expected));
    ExpectSameFromMemory(file, fileSize, KindOfName(path), &expected);
    return 0;
}
