/*
 * Copies whole rows between a caller's buffer and a picture in memory, moving a cursor on by the
 * rows copied. A request past the last row throws first, leaving both rows and cursor unchanged.
 */
#include "core/picture/row_stream.h"

#include <cstring>
#include <stdexcept>

namespace ravix {

void PictureRowSource::Read(std::uint8_t* rows, int count) {
    if (count < 0 || next_ + count > picture_.height()) throw std::out_of_range("rows beyond the picture");
    std::memcpy(rows, picture_.row(next_), static_cast<std::size_t>(count) * picture_.width());
    next_ += count;
}

void PictureRowSink::Write(const std::uint8_t* rows, int count) {
    if (count < 0 || next_ + count > picture_.height()) throw std::out_of_range("rows beyond the picture");
    std::memcpy(picture_.row(next_), rows, static_cast<std::size_t>(count) * picture_.width());
    next_ += count;
}

}  // namespace ravix
