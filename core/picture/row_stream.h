// Pictures as rows in order from the top: where the streamed steps read
// their input and write their result, a file or a picture in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture/picture.h"

namespace ravix {

// Rows in order from the top. A whole-picture step makes the steps run in
// several sweeps, each reading the rows again from the top.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Back to the first row.
    virtual void Restart() = 0;
    // The next `count` rows into `rows` (count * width bytes). Throws on a
    // failed read, with a message for users.
    virtual void Read(std::uint8_t* rows, int count) = 0;
    // Passes over the next `count` rows, as Read would but without handing
    // them over: by reading them, a band of about a mebibyte at a time, or
    // straight to the row where the source can go there. Inline, as every
    // member here: the formats module derives from this class without
    // linking the core.
    virtual void Skip(int count) {
        const int band = std::max(1, (1 << 20) / std::max(1, width()));
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(std::min(band, std::max(count, 0))) * width());
        for (int done = 0; done < count; done += band) Read(rows.data(), std::min(band, count - done));
    }
};

// Rows in order from the top, each written once.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Write(const std::uint8_t* rows, int count) = 0;
};

// Rows written once and then read back from the top: where a streamed run
// keeps the input of a whole-picture step rather than compute it again in
// the next sweep. Given up when destroyed.
class StoredRows : public RowSink {
public:
    // Once every row is written: the rows as a source.
    virtual RowSource& ReadBack() = 0;
};

// A place for stored rows, as many at a time as asked for.
class RowStore {
public:
    virtual ~RowStore() = default;
    // Throws, as a sink's Write does, when no place can be made.
    virtual std::unique_ptr<StoredRows> Make(int width, int height) = 0;
};

// A picture in memory as a source, and one as a sink (of the source's size).
class PictureRowSource : public RowSource {
public:
    explicit PictureRowSource(const Picture& picture) : picture_(picture) {}
    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }
    void Restart() override { next_ = 0; }
    void Read(std::uint8_t* rows, int count) override;

private:
    const Picture& picture_;
    int next_ = 0;
};

class PictureRowSink : public RowSink {
public:
    explicit PictureRowSink(Picture& picture) : picture_(picture) {}
    void Write(const std::uint8_t* rows, int count) override;

private:
    Picture& picture_;
    int next_ = 0;
};

}  // namespace ravix
