// Shared by the fuzz targets: a private scratch directory for the files the
// readers open, checks that abort (so libFuzzer keeps the input), and the
// expected results of the picture readers worked out independently of them.
#pragma once

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/workbench/workspace.h"

namespace ravix::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\n==FUZZ CHECK FAILED== %s:%d: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::ravix::fuzz::Fail(#cond, __FILE__, __LINE__))

// One directory per process under $TMPDIR (or /tmp), emptied and removed at exit.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ravix-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) Fail("cannot create the scratch directory", __FILE__, __LINE__);
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            if (DIR* d = opendir(removeAtExit.c_str())) {
                while (dirent* e = readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        unlink((removeAtExit + "/" + e->d_name).c_str());
                closedir(d);
            }
            rmdir(removeAtExit.c_str());
        });
        return pattern;
    }();
    return dir;
}

// Writes the bytes to ScratchDir()/name, replacing the file, and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = ScratchDir() + "/" + name;
    // A new file each time: truncating one in place makes ext4 flush it on close.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) Fail("cannot create a scratch file", __FILE__, __LINE__);
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) Fail("cannot write a scratch file", __FILE__, __LINE__);
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
}

// A zeroed workspace on the heap that lives for the whole run (it is too
// large for the stack and holds a mutex, so it is reused, not copied).
inline Workspace& StaticWorkspace() {
    static std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    return *ws;
}

// Fills the picture with a pattern that no reader produces by accident.
template <class Bytes>
void FillPattern(Bytes& p, unsigned seed) {
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + 3) >> 2);
}

// The same levels in a picture and a fixed-size buffer.
inline bool SameBytes(const Picture& p, const PictureBuffer& b) {
    return p.size() == b.size() && std::equal(b.begin(), b.end(), p.begin());
}

enum class FileKind { Raw, Ppm, Log };

// The kind of picture file from the name's last three characters, with only
// a-z upper-cased.
inline FileKind KindOfName(const std::string& name) {
    if (name.size() < 3) return FileKind::Raw;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (tail == "LOG") return FileKind::Log;
    if (tail == "PPM") return FileKind::Ppm;
    return FileKind::Raw;
}

// The picture a LOG file must give, read the way the platform reads text:
// a line ends at CR (one LF right after it belongs to the line end), a lone
// LF is an ordinary character, code 26 ends the text, and reading past the
// end gives empty lines. A row whose line has fewer than 79 characters takes
// the next line instead; missing characters give 255.
inline void ExpectedLogPicture(const std::uint8_t* text, std::size_t size, PictureBuffer& out) {
    std::size_t end = size;
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == 26) {
            end = i;
            break;
        }
    std::size_t pos = 0;
    auto readLine = [&](std::size_t& start, std::size_t& length) {
        start = pos;
        while (pos < end && text[pos] != 13) ++pos;
        length = pos - start;
        if (pos < end) {  // the CR and at most one LF after it
            ++pos;
            if (pos < end && text[pos] == 10) ++pos;
        }
    };
    out.fill(0);
    for (int row = 0; row < 60; ++row) {
        std::size_t start, length;
        readLine(start, length);
        if (length < 79) readLine(start, length);
        for (std::size_t x = 0; x < 80; ++x) {
            unsigned code = x < length ? text[start + x] : 0;
            out[static_cast<std::size_t>(row) * kWidth + x] = static_cast<std::uint8_t>(255 - ((4 * code) & 255));
        }
    }
}

}  // namespace ravix::fuzz
