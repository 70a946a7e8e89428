// Pictures as rows in order from the top: where the streamed steps read
// their input and write their result, a file or a picture in memory.
#pragma once

#include <cstdint>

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
};

// Rows in order from the top, each written once.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Write(const std::uint8_t* rows, int count) = 0;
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
