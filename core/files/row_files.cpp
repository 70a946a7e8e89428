#include "core/files/row_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/files/picture_formats.h"
#include "core/files/picture_input.h"

namespace ravix {
namespace formats {
namespace {

// Takes an int so that -1, the mark for no byte, matches nothing here.
bool IsPgmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Works with one byte of lookahead: after each number, c already holds the byte behind its last
// digit. On return the one white-space byte that closes the header has been consumed, so
// in.position() is the first sample, which PgmRowSource relies on. The caller supplies the size
// limit as sizeProblem, and the text it returns becomes the refusal.
PgmHeader ReadPgmHeader(Input& in, std::optional<std::string> (*sizeProblem)(long long, long long)) {
    int c = -1;  // the byte at hand, -1 at the end
    auto next = [&] {
        std::uint8_t b = 0;
        // A failed read and the end of the file both give -1 here; atEnd tells them apart.
        c = in.Read(&b, 1) == 1 ? b : -1;
    };
    auto atEnd = [&] {
        // Checked before the end, so a read error is reported as such and not as a header that
        // stops early.
        if (in.error() != 0) throw IoErrorFromErrno(in.error());
        return c < 0;
    };
    std::uint8_t magic[2] = {0, 0};
    const std::size_t got = in.Read(magic, 2);
    if (in.error() != 0) throw IoErrorFromErrno(in.error());
    if (got == 2 && magic[0] == 'P' && magic[1] == '2') Refuse("it is a plain-text PGM (P2); only binary PGM (P5) is read");
    if (!(got == 2 && magic[0] == 'P' && magic[1] == '5')) Refuse("the content is not a PGM picture");
    next();
    auto number = [&](const char* what) -> long long {
        bool gap = false;
        // White space and comments may alternate freely. A comment is skipped up to its line end,
        // and that line end is then taken as white space by the next turn. A comment alone also
        // counts as a gap, so "P5#note" followed by a line with 640 gives the width 640.
        while (!atEnd() && (IsPgmSpace(c) || c == '#')) {
            gap = true;
            if (c == '#')
                while (!atEnd() && c != '\n' && c != '\r') next();
            else
                next();
        }
        if (atEnd()) Refuse(std::string("the PGM header ends before its ") + what);
        // The gap is required because the previous number stops at the first byte that is not a
        // digit: "640x480" leaves c on the x with no gap and is refused. Signs are refused too.
        if (!gap || c < '0' || c > '9') Refuse(std::string("the PGM header's ") + what + " is not a number");
        long long v = 0;
        while (!atEnd() && c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            // Tested after every digit, so v is at most 2^40 before the next multiplication by 10
            // and cannot overflow, however many digits the header holds.
            if (v > 1LL << 40) Refuse(std::string("the PGM header's ") + what + " is far too large");
            next();
        }
        return v;
    };
    PgmHeader header;
    header.width = number("width");
    header.height = number("height");
    // The size is judged before anything is computed or allocated from it.
    if (auto problem = sizeProblem(header.width, header.height)) Refuse(*problem);
    header.maxval = number("maximum grey value");
    if (header.maxval < 1 || header.maxval > 65535)
        Refuse("the PGM maximum grey value " + std::to_string(header.maxval) + " is outside 1 to 65535");
    // Exactly one white-space byte is taken here. Skipping more would eat samples, since a sample
    // may itself have the value 10 or 32.
    if (atEnd() || !IsPgmSpace(c)) Refuse("the PGM header does not end in white space after the maximum grey value");
    return header;
}

// Converts one stored row of header.RowBytes() bytes into header.width levels of 0..255. A refused
// sample leaves the pixels to its left already written.
void DecodePgmRow(const PgmHeader& header, const std::uint8_t* row, std::uint8_t* out) {
    const auto m = static_cast<std::uint64_t>(header.maxval);
    // With a maximum of 255 the bytes are the levels, and no byte can exceed the maximum, so the
    // range check is not needed.
    if (m == 255) {
        std::memcpy(out, row, static_cast<std::size_t>(header.width));
        return;
    }
    const bool wide = header.SampleBytes() == 2;
    for (long long x = 0; x < header.width; ++x) {
        // Two-byte samples have the high byte first: the bytes 1 and 44 make 1 * 256 + 44 = 300.
        const std::uint64_t v = wide ? (std::uint64_t{row[2 * x]} << 8) | row[2 * x + 1] : row[x];
        if (v > m)
            Refuse("a PGM sample (" + std::to_string(v) + ") exceeds the maximum grey value " +
                   std::to_string(header.maxval));
        out[x] = ScaleSample(v, m);
    }
}

// `got` counts sample bytes from the first row on, without the header. In an 8-bit picture of 4 ×
// 3 that ends one byte into its third row, the message says 9 of 12.
void RefusePgmCutShort(const PgmHeader& header, std::size_t got) {
    const std::size_t need = header.RowBytes() * static_cast<std::size_t>(header.height);
    Refuse("the PGM data is cut short: " + std::to_string(got) + " of " + std::to_string(need) +
           " sample bytes are there");
}

}  // namespace formats

namespace {

using namespace formats;

class PgmRowSource : public RowSource {
public:
    explicit PgmRowSource(const std::string& path) {
        int err = 0;
        long long size = 0;
        fd_ = OpenRegularForReading(path, err, &size);
        if (!fd_) throw RowFileError(RowFileError::Open, err);
        if (size == 0) throw RowFileError(RowFileError::Open, 0);  // the reader of whole pictures words it
        in_ = std::make_unique<Input>(fd_.get(), size);
        header_ = ReadPgmHeader(*in_, StreamSizeProblem);
        first_ = in_->position();
        samples_.resize(header_.RowBytes());
    }
    int width() const override { return static_cast<int>(header_.width); }
    int height() const override { return static_cast<int>(header_.height); }
    void Restart() override {
        if (!in_->Seek(first_)) throw IoErrorFromErrno(in_->error());
        next_ = 0;
    }
    void Read(std::uint8_t* rows, int count) override {
        const std::size_t rowBytes = header_.RowBytes();
        for (int i = 0; i < count; ++i, ++next_) {
            std::uint8_t* out = rows + static_cast<std::size_t>(i) * header_.width;
            // 8-bit samples are the levels: read straight into place.
            std::uint8_t* into = header_.maxval == 255 ? out : samples_.data();
            const std::size_t n = in_->Read(into, rowBytes);
            if (in_->error() != 0) throw IoErrorFromErrno(in_->error());
            if (n < rowBytes) {
                // After a skip the rows before may not all be there either.
                const auto there = static_cast<std::size_t>(std::max<long long>(0, in_->size() - first_));
                RefusePgmCutShort(header_, std::min(rowBytes * static_cast<std::size_t>(next_) + n, there));
            }
            if (header_.maxval != 255) DecodePgmRow(header_, into, out);
        }
    }
    void Skip(int count) override {
        const long long to = first_ + static_cast<long long>(header_.RowBytes()) * (next_ + count);
        if (!in_->Seek(to)) throw IoErrorFromErrno(in_->error());
        next_ += count;
    }

private:
    // Declared before in_, which reads through this descriptor, so that in_ is destroyed first.
    UniqueFd fd_;
    std::unique_ptr<Input> in_;
    PgmHeader header_;
    long long first_ = 0;
    // Rows read since the start; used only to work out the byte count in the cut-short message.
    long long next_ = 0;
    std::vector<std::uint8_t> samples_;
};

// The rows the module reads, through a file it does not own.
class LibraryRowSource : public RowSource {
public:
    LibraryRowSource(UniqueFd fd, std::unique_ptr<RowSource> rows) : fd_(std::move(fd)), rows_(std::move(rows)) {}
    int width() const override { return rows_->width(); }
    int height() const override { return rows_->height(); }
    void Restart() override { rows_->Restart(); }
    void Read(std::uint8_t* rows, int count) override { rows_->Read(rows, count); }
    void Skip(int count) override { rows_->Skip(count); }

private:
    UniqueFd fd_;  // closed after the rows that read it
    std::unique_ptr<RowSource> rows_;
};

// A picture of a variant read only whole, decoded at its first row (so a
// run that takes it in memory instead never decodes it here).
class WholePictureRows : public RowSource {
public:
    WholePictureRows(std::string path, int width, int height) : path_(std::move(path)), width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Restart() override { next_ = 0; }
    void Read(std::uint8_t* rows, int count) override {
        if (!picture_) {
            picture_ = std::make_unique<Picture>(ReadLibraryPicture(path_));
            if (picture_->width() != width_ || picture_->height() != height_) Refuse("the file changed while it was read");
        }
        std::memcpy(rows, picture_->row(next_), static_cast<std::size_t>(count) * width_);
        next_ += count;
    }
    void Skip(int count) override { next_ += count; }

private:
    std::string path_;
    int width_, height_;
    int next_ = 0;
    std::unique_ptr<Picture> picture_;
};

std::unique_ptr<RowSource> OpenLibraryRows(const std::string& path, PictureKind kind, std::string* readWhole) {
    int err = 0;
    long long size = 0;
    UniqueFd fd = OpenRegularForReading(path, err, &size);
    if (!fd) throw RowFileError(RowFileError::Open, err);
    if (size == 0) throw RowFileError(RowFileError::Open, 0);
    std::uint8_t head[16];
    const std::size_t got = ReadUpTo(fd.get(), head, sizeof head, err);
    if (err != 0) throw IoErrorFromErrno(err);
    if (!ContentMatches(head, got, kind)) Refuse(std::string("the content is not a ") + FormatTitle(kind) + " picture");
    if (::lseek(fd.get(), 0, SEEK_SET) < 0) throw IoErrorFromErrno(errno);
    RowReading reading = FormatsModule().openRows(fd.get(), size, kind);
    if (reading.rows) return std::make_unique<LibraryRowSource>(std::move(fd), std::move(reading.rows));
    if (auto problem = PictureSizeProblem(reading.width, reading.height)) Refuse(*problem + "; " + reading.why);
    if (readWhole) *readWhole = reading.why;
    return std::make_unique<WholePictureRows>(path, static_cast<int>(reading.width), static_cast<int>(reading.height));
}

// The module's writer knows its target only as a void pointer. It must be the AtomicFileStream
// that RowFileSink::Open puts into RowOutput, as the cast is unchecked.
int AppendTo(void* file, const void* data, std::size_t size) {
    return static_cast<AtomicFileStream*>(file)->Write(data, size);
}

int WriteInto(void* file, long long offset, const void* data, std::size_t size) {
    return static_cast<AtomicFileStream*>(file)->WriteAt(offset, data, size);
}

}  // namespace

bool ReadsAsRows(PictureKind kind) {
    return kind == PictureKind::Pgm || kind == PictureKind::Tiff || kind == PictureKind::Png;
}

namespace {

// Whether the formats module writes PNG rows (the browser's writes none).
bool ModuleWritesPngRows() {
    static const bool writes = [] {
        try {
            const RowOutput discard{nullptr, [](void*, const void*, std::size_t) { return 0; },
                                    [](void*, long long, const void*, std::size_t) { return 0; }};
            int err = 0;
            return FormatsModule().openRowWriter(discard, kMinSide, kMinSide, PictureKind::Png, err) != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    }();
    return writes;
}

}  // namespace

bool WritesAsRows(PictureKind kind) {
    if (kind == PictureKind::Png) return ModuleWritesPngRows();
    return kind == PictureKind::Pgm || kind == PictureKind::Tiff || kind == PictureKind::Raw;
}

std::unique_ptr<RowSource> OpenRowFile(const std::string& path, std::string* readWhole) {
    const PictureKind kind = InputKindOf(path);
    if (!ReadsAsRows(kind)) Refuse(std::string("a ") + FormatTitle(kind) + " picture is not read row by row");
    if (readWhole) readWhole->clear();
    if (kind != PictureKind::Pgm) return OpenLibraryRows(path, kind, readWhole);
    return std::make_unique<PgmRowSource>(path);
}

int RowFileSink::Open(const std::string& path, int width, int height, const WriteOptions& options) {
    width_ = width;
    if (int err = file_.Open(path, options)) return err;
    const PictureKind kind = OutputKindOf(path);
    if (kind == PictureKind::Tiff) {
        // Its header is completed at the end: refused before the first byte
        // rather than failing after the whole picture went down a pipe.
        if (!file_.Seekable()) return ESPIPE;
        const RowOutput out{&file_, AppendTo, WriteInto};
        int err = 0;
        writer_ = FormatsModule().openRowWriter(out, width, height, kind, err);
        return err;
    }
    if (kind == PictureKind::Png) {
        const RowOutput out{&file_, AppendTo, WriteInto};
        int err = 0;
        writer_ = FormatsModule().openRowWriter(out, width, height, kind, err);
        return err;
    }
    if (kind != PictureKind::Pgm) return 0;
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    return file_.Write(header.data(), header.size());
}

void RowFileSink::Write(const std::uint8_t* rows, int count) {
    const int err = writer_ ? writer_->Write(rows, count) : file_.Write(rows, static_cast<std::size_t>(count) * width_);
    if (err != 0) throw RowFileError(RowFileError::Write, err);
}

int RowFileSink::Finish() {
    if (writer_) {
        const int err = writer_->Finish();
        writer_.reset();
        if (err != 0) return err;
    }
    return file_.Commit();
}

namespace {

class ScratchRows : public StoredRows, private RowSource {
public:
    ScratchRows(int width, int height, std::function<void()> beforeEach)
        : width_(width), height_(height), beforeEach_(std::move(beforeEach)) {}
    int Open(const std::string& folder) { return file_.Open(folder); }

    void Write(const std::uint8_t* rows, int count) override {
        if (beforeEach_) beforeEach_();
        if (int err = file_.Write(rows, Bytes(count))) throw RowFileError(RowFileError::Keep, err);
    }
    RowSource& ReadBack() override {
        next_ = 0;
        return *this;
    }

private:
    std::size_t Bytes(int rows) const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(width_); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Restart() override { next_ = 0; }
    void Read(std::uint8_t* rows, int count) override {
        if (beforeEach_) beforeEach_();
        if (int err = file_.ReadAt(next_, rows, Bytes(count))) throw RowFileError(RowFileError::Keep, err);
        next_ += static_cast<long long>(Bytes(count));
    }

    ScratchFile file_;
    int width_, height_;
    std::function<void()> beforeEach_;
    // A byte offset into the scratch file, not a row number: three rows of width 100 move it by
    // 300.
    long long next_ = 0;
};

}  // namespace

std::unique_ptr<StoredRows> ScratchRowStore::Make(int width, int height) {
    auto rows = std::make_unique<ScratchRows>(width, height, beforeEach_);
    if (int err = rows->Open(folder_)) throw RowFileError(RowFileError::Keep, err);
    return rows;
}

}  // namespace ravix
