// Picture files read and written as rows in order, for pictures streamed
// through the steps: PGM (P5), TIFF (BigTIFF too) and PNG are read; PGM,
// TIFF, PNG (where the formats module writes its rows) and raw levels are
// written. The size comes from the header alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/files/atomic_write.h"
#include "core/files/library_formats.h"
#include "core/files/picture_kinds.h"
#include "core/picture/row_stream.h"

namespace ravix {

// Whether pictures of this kind are read, or written, row by row.
bool ReadsAsRows(PictureKind kind);
bool WritesAsRows(PictureKind kind);

// A file could not be opened as a regular file for reading, a write of the
// output failed, or the rows kept for a later sweep could not be written or
// read back; `err` is the errno value (0 for an empty input).
class RowFileError : public std::runtime_error {
public:
    enum Step { Open, Write, Keep };
    RowFileError(Step step, int err) : std::runtime_error("row file"), step_(step), err_(err) {}
    Step step() const { return step_; }
    int err() const { return err_; }

private:
    Step step_;
    int err_;
};

// The picture file at `path` (of a kind ReadsAsRows) as rows; reads only
// its header until the rows are asked for. Throws RowFileError (Open) when it
// cannot be opened, PictureFormatError for
// anything that is not a sound picture of a streamed size (the readers'
// own messages), IoError when reading fails; a file cut short
// throws when its missing rows are read. A TIFF or PNG of a variant not
// read row by row (an interlaced PNG, a palette TIFF ...) is read whole at
// the first row, when it fits in memory, and refused otherwise; then
// `readWhole`, when given, receives why (it is left empty otherwise).
std::unique_ptr<RowSource> OpenRowFile(const std::string& path, std::string* readWhole = nullptr);

// Rows into a file of a kind WritesAsRows, by the name's kind (PGM with
// maxval 255, a grey TIFF, a grey PNG, or the raw levels): for PGM, PNG and
// raw byte for byte what the in-memory writer makes, for TIFF the same
// pixels (and layout). The target changes only on Finish; a sink destroyed before that
// leaves it as it was and no temporary file behind.
class RowFileSink : public RowSink {
public:
    // 0 or the errno value; ESPIPE, with nothing written, for a TIFF into
    // what cannot seek (a FIFO, a pipe, a terminal).
    int Open(const std::string& path, int width, int height, const WriteOptions& options);
    void Write(const std::uint8_t* rows, int count) override;  // throws RowFileError (Write)
    int Finish();  // 0 or the errno value
    // Where rows kept for a later sweep go: beside the output's temporary
    // file; empty when the output is written in place (a device, a FIFO).
    std::string ScratchFolder() const { return file_.TemporaryFolder(); }

private:
    AtomicFileStream file_;
    int width_ = 0;
    std::unique_ptr<RowWriter> writer_;
};

// Rows kept in scratch files (ScratchFile) in a folder. A scratch file that
// cannot be made, written or read back throws RowFileError (Keep). `beforeEach`, when given, runs before
// every write and read of rows and may throw to stop the run.
class ScratchRowStore : public RowStore {
public:
    explicit ScratchRowStore(std::string folder, std::function<void()> beforeEach = {})
        : folder_(std::move(folder)), beforeEach_(std::move(beforeEach)) {}
    std::unique_ptr<StoredRows> Make(int width, int height) override;

private:
    std::string folder_;
    std::function<void()> beforeEach_;
};

}  // namespace ravix
