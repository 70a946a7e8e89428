#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/files/picture_format_error.h"
#include "core/files/row_files.h"
#include "lib/internal.h"
#include "ravix/files.h"

namespace ravix::api {

RowReader::Data& RowReaderAccess::Of(RowReader& reader) {
    if (!reader.data_) throw Error("the row reader was moved from");
    return *reader.data_;
}
const RowReader::Data& RowReaderAccess::Of(const RowReader& reader) {
    if (!reader.data_) throw Error("the row reader was moved from");
    return *reader.data_;
}

namespace {

// What keeps a file from being opened by rows is worded by the
// whole-picture reader, as ravix-cli words it.
Error Unopened(const std::string& path, int statErr) {
    const ravix::PictureOrMessage read = ravix::ReadPictureForUser(path);
    if (read.picture) return Error(path + ": the file changed while it was read", Error::Kind::File, statErr);
    return Error(path + ": " + read.message, Error::Kind::File, read.err ? read.err : statErr);
}

// The row reader's failures, in the words ReadPicture gives; one the rows
// cannot name is the whole-picture reader's.
template <class Body>
void Reading(const std::string& path, Body&& body) {
    try {
        body();
    } catch (const ravix::IoError& e) {
        throw Error(path + ": " + ravix::FailureReason(e, path, ravix::FileRole::Picture), Error::Kind::File, e.err());
    } catch (const ravix::PictureOpenError& e) {
        throw Error(path + ": " + e.what(), Error::Kind::File, e.err());
    } catch (const ravix::PictureFormatError& e) {
        throw Error(path + ": " + e.what(), Error::Kind::File);
    } catch (const std::bad_alloc&) {
        throw Error("there is not enough memory", Error::Kind::Memory);
    } catch (const ravix::RowFileError&) {
        throw Unopened(path, 0);
    } catch (const std::exception& e) {
        throw Error(path + ": " + e.what(), Error::Kind::File);
    }
}

}  // namespace

RowReader::RowReader(const std::string& path) : data_(std::make_unique<Data>()) {
    data_->path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw Unopened(path, errno);
    std::string readWhole;
    Reading(path, [&] { data_->source = ravix::OpenRowFile(path, &readWhole); });
    data_->byRows = readWhole.empty();
}

RowReader::RowReader(RowReader&& other) noexcept = default;
RowReader& RowReader::operator=(RowReader&& other) noexcept = default;
RowReader::~RowReader() = default;

int RowReader::width() const { return data_ ? data_->source->width() : 0; }
int RowReader::height() const { return data_ ? data_->source->height() : 0; }
bool RowReader::byRows() const { return data_ && data_->byRows; }

void RowReader::Read(int first, int count, std::uint8_t* rows) {
    if (!data_) throw Error("the row reader was moved from");
    Data& d = *data_;
    if (first < 0 || count < 0 || first > d.source->height() - count)
        throw Error(d.path + ": rows " + std::to_string(first) + " to " + std::to_string(static_cast<long long>(first) + count - 1) +
                    " are not all within its " + std::to_string(d.source->height()) + " rows");
    Reading(d.path, [&] {
        int from = d.next;
        // Unknown until the rows are read: after a failure the next read starts from the top.
        d.next = INT_MAX;
        if (first < from) {
            d.source->Restart();
            from = 0;
        }
        d.source->Skip(first - from);
        d.source->Read(rows, count);
        d.next = first + count;
    });
}

}  // namespace ravix::api
