#include "core/files/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

#include "core/files/file_io.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

// Dumps, PPM and LOG files always hold a 320 x 200 picture.
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr long long kPixels = kWidth * kHeight;
constexpr std::size_t kPpmHeaderBytes = 14;
// The file must have room for 240 rows after the header, although only the first 200 are read: 320
// * 240 + 14 = 76814.
constexpr long long kPpmMinBytes = kWidth * 240 + kPpmHeaderBytes;  // 76814
constexpr long long kRawMinBytes = kPixels;                         // 64000
constexpr int kLogRows = 60;
constexpr int kLogColumns = 80;
// A line shorter than this is passed over once per row.
constexpr int kLogShortLine = 79;

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfText = 26;

// Turns a failed read into the error the user sees; a file that ends
// before the bytes it promised is "read past end".
[[noreturn]] void ThrowReadError(int err) {
    // An err of 0 means that no system call failed and the file merely ran out early.
    if (err != 0) throw IoErrorFromErrno(err);
    throw IoError(IoKind::ReadPastEnd, 100);
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts UTF-8 characters by leaving out continuation bytes (binary 10xxxxxx), so a two-byte
// letter such as "é" counts once.
std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); }));
}


// Reads text lines as the platform's text files do: a line ends at a
// carriage return (with one line feed right after it), code 26 ends the
// text, and after the end every line is empty. Only the first characters
// of a line are kept; the rest is skipped a buffer at a time, so a huge
// file without line ends costs no memory.
class LogLineReader {
public:
    explicit LogLineReader(int fd) : fd_(fd), buffer_(std::make_unique<char[]>(kBufferSize)), text_(buffer_.get()) {}
    // The bytes in memory, read as one buffer.
    LogLineReader(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data)), memorySize_(size) {}

    // Copies at most `keep` characters of the next line into `line`;
    // returns how many were copied (the line's length, capped at `keep`).
    int ReadLine(std::uint8_t* line, int keep) {
        int stored = 0;
        while (!ended_) {
            if (pos_ == end_ && !Fill()) break;
            const char* p = text_ + pos_;
            const std::size_t avail = end_ - pos_;
            const char* cr = static_cast<const char*>(std::memchr(p, kCarriageReturn, avail));
            std::size_t span = cr ? static_cast<std::size_t>(cr - p) : avail;
            const char* sub = static_cast<const char*>(std::memchr(p, kEndOfText, span));
            if (sub) span = static_cast<std::size_t>(sub - p);

            const std::size_t take = std::min<std::size_t>(span, static_cast<std::size_t>(keep - stored));
            std::memcpy(line + stored, p, take);
            stored += static_cast<int>(take);
            pos_ += span;

            if (sub) {
                ended_ = true;
            } else if (cr) {
                ++pos_;
                if ((pos_ < end_ || Fill()) && text_[pos_] == kLineFeed) ++pos_;
                return stored;
            }
        }
        return stored;
    }

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    bool Fill() {
        pos_ = end_ = 0;
        if (!buffer_) {
            end_ = memorySize_;
            memorySize_ = 0;
            if (end_ == 0) ended_ = true;
            return end_ > 0;
        }
        for (;;) {
            ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
            if (n > 0) {
                end_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0) {
                ended_ = true;
                return false;
            }
            if (errno != EINTR) throw IoErrorFromErrno(errno);
        }
    }

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    const char* text_;
    std::size_t memorySize_ = 0;  // the bytes in memory not handed out yet
    // The unread bytes are those from `pos_` up to, but not including, `end_`; equal values mean
    // that the buffer is used up.
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    // Set by the end of the file or by code 26 and never cleared, so later ReadLine calls return 0
    // without reading.
    bool ended_ = false;
};

// Whether a dump or (ppm) a PPM file of `size` bytes holds a picture.
LoadOutcome DumpSizeOutcome(long long size, bool ppm) {
    if (ppm && size < kPpmMinBytes) return LoadOutcome::PpmTooSmall;
    if (size < kRawMinBytes) return LoadOutcome::RawTooSmall;
    return LoadOutcome::Loaded;
}

void ScalePpmLevels(Picture& picture) {
    for (std::uint8_t& b : picture) b = static_cast<std::uint8_t>(b * 4);
}

// A raw dump or (ppm) a PPM file into `picture`; fills it only on success.
// `openErr` receives the errno value of a failed open.
LoadOutcome ReadDumpPicture(const std::string& path, bool ppm, Picture& picture, int& openErr) {
    int err = 0;
    long long size = 0;
    UniqueFd fd = OpenRegularForReading(path, openErr, &size);
    if (!fd) return LoadOutcome::OpenFailed;

    if (const LoadOutcome sized = DumpSizeOutcome(size, ppm); sized != LoadOutcome::Loaded) return sized;
    if (ppm && ::lseek(fd.get(), kPpmHeaderBytes, SEEK_SET) < 0) throw IoErrorFromErrno(errno);

    if (ReadUpTo(fd.get(), picture.data(), picture.size(), err) != picture.size()) ThrowReadError(err);
    if (ppm) ScalePpmLevels(picture);
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
    return LoadOutcome::Loaded;
}

void ReadLogLines(LogLineReader& reader, Picture& picture) {
    picture.fill(0);
    std::uint8_t line[kLogColumns];
    for (int row = 0; row < kLogRows; ++row) {
        int length = reader.ReadLine(line, kLogColumns);
        if (length < kLogShortLine) length = reader.ReadLine(line, kLogColumns);
        std::uint8_t* out = picture.data() + row * kWidth;
        for (int x = 0; x < kLogColumns; ++x) out[x] = x < length ? LogCharGrey(line[x]) : LogCharGrey(0);
    }
}

LoadOutcome ReadLogPicture(const std::string& path, Picture& picture, int& openErr) {
    UniqueFd fd = OpenRegularForReading(path, openErr);
    if (!fd) return LoadOutcome::OpenFailed;
    LogLineReader reader(fd.get());
    ReadLogLines(reader, picture);
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
    return LoadOutcome::Loaded;
}

}  // namespace

LoadMessage MessageFor(LoadOutcome outcome) {
    switch (outcome) {
        case LoadOutcome::Loaded: break;
        case LoadOutcome::OpenFailed: return {MessageKind::Warning, kOpenErrorText};
        case LoadOutcome::PpmTooSmall: return {MessageKind::Error, kPpmSizeErrorText};
        case LoadOutcome::RawTooSmall: return {MessageKind::Error, kRawSizeErrorText};
        case LoadOutcome::Unreadable: return {MessageKind::Warning, kUnreadableText};
    }
    return {MessageKind::None, nullptr};
}

std::string OneLineBreaks(std::string text) {
    // Each search starts again from the front, so "\r\r\n" also shrinks to a single "\n".
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    return text;
}

std::string UpperCaseText(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Drops leading folders until the rest fits `limit`, then puts "...\" in front, which is not
// counted. With a limit of 12, "C:\dir\sub\file.log" loses "C:\" and "dir\" and becomes
// "...\sub\file.log". A last name that is too long by itself stays whole.
std::string ShortenPath(const std::string& path, std::size_t limit) {
    if (CharacterCount(path) <= limit) return path;
    std::string t = path;
    std::size_t slash;
    while ((slash = t.find('\\')) != std::string::npos && CharacterCount(t) > limit) t.erase(0, slash + 1);
    return "...\\" + t;
}


PictureLoad ReadPictureFile(const std::string& path) {
    PictureLoad load;
    load.kind = InputKindOf(path);
    if (IsLibraryKind(load.kind)) {
        try {
            load.picture = ReadLibraryPicture(path);
            load.outcome = LoadOutcome::Loaded;
        } catch (const PictureFormatError& e) {
            load.outcome = LoadOutcome::Unreadable;
            load.message = e.what();
            if (const auto* open = dynamic_cast<const PictureOpenError*>(&e)) load.err = open->err();
        } catch (const PictureSizeError& e) {
            load.outcome = LoadOutcome::Unreadable;
            load.message = e.what();
        } catch (const std::bad_alloc&) {
            load.outcome = LoadOutcome::Unreadable;
            load.message = "there is not enough memory for this picture";
        }
        return load;
    }
    Picture buffer(kWidth, kHeight);
    const bool ppm = load.kind == PictureKind::Ppm;
    load.outcome = load.kind == PictureKind::Log ? ReadLogPicture(path, buffer, load.err)
                                                 : ReadDumpPicture(path, ppm, buffer, load.err);
    if (load.outcome == LoadOutcome::Loaded)
        load.picture = std::move(buffer);
    else if (const char* text = MessageFor(load.outcome).text)
        load.message = text;
    return load;
}

PictureLoad ReadLogFile(const std::string& path) {
    PictureLoad load;
    load.kind = PictureKind::Log;
    Picture buffer(kWidth, kHeight);
    load.outcome = ReadLogPicture(path, buffer, load.err);
    if (load.outcome == LoadOutcome::Loaded) load.picture = std::move(buffer);
    return load;
}

PictureOrMessage ReadPictureForUser(const std::string& path) {
    PictureOrMessage result;
    PictureLoad load;
    try {
        load = ReadPictureFile(path);
    } catch (const IoError& e) {
        result.message = FailureReason(e, path, FileRole::Picture);
        result.err = e.err();
        return result;
    }
    result.err = load.err;
    switch (load.outcome) {
        case LoadOutcome::Loaded: result.picture = std::move(load.picture); break;
        case LoadOutcome::OpenFailed: result.message = ReadFailureReason(path, load.err, FileRole::Picture); break;
        case LoadOutcome::PpmTooSmall: result.message = kPpmTooSmallReason; break;
        case LoadOutcome::RawTooSmall: result.message = kRawTooSmallReason; break;
        case LoadOutcome::Unreadable: result.message = load.message.empty() ? kUnreadableText : load.message; break;
    }
    return result;
}

PictureOrMessage DecodePictureForUser(const std::uint8_t* data, std::size_t size, PictureKind kind) {
    PictureOrMessage result;
    if (IsLibraryKind(kind)) {
        try {
            result.picture = DecodeLibraryPicture(data, size, kind);
        } catch (const PictureFormatError& e) {
            result.message = e.what();
        } catch (const PictureSizeError& e) {
            result.message = e.what();
        }
        return result;
    }
    Picture picture(kWidth, kHeight);
    if (kind == PictureKind::Log) {
        LogLineReader reader(data, size);
        ReadLogLines(reader, picture);
    } else {
        const bool ppm = kind == PictureKind::Ppm;
        switch (DumpSizeOutcome(static_cast<long long>(size), ppm)) {
            case LoadOutcome::PpmTooSmall: result.message = kPpmTooSmallReason; return result;
            case LoadOutcome::RawTooSmall: result.message = kRawTooSmallReason; return result;
            default: break;
        }
        std::memcpy(picture.data(), data + (ppm ? kPpmHeaderBytes : 0), picture.size());
        if (ppm) ScalePpmLevels(picture);
    }
    result.picture = std::move(picture);
    return result;
}

// Judges by the kind the path implies; a caller that passes another kind to WritePictureFile is
// not covered by this check.
std::optional<std::string> WriteSizeProblem(const std::string& path, const Picture& picture) {
    return EncodeSizeProblem(OutputKindOf(path), picture.width(), picture.height());
}

int WritePictureFile(const std::string& path, const Picture& picture, const WriteOptions& options) {
    return WritePictureFile(path, picture, OutputKindOf(path), options);
}

int WritePictureFile(const std::string& path, const Picture& picture, PictureKind kind, const WriteOptions& options) {
    // Encoding comes first, so if it throws, the write has not been started.
    const std::vector<std::uint8_t> bytes = EncodePicture(picture, kind);
    return WriteFileAtomically(path, bytes.data(), bytes.size(), options);
}

}  // namespace ravix
