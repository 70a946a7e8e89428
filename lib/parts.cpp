#include <algorithm>
#include <cstdint>
#include <string>

#include "core/engine/catalogue.h"
#include "core/engine/pass_context.h"
#include "core/files/io_error.h"
#include "core/picture/byte_lut.h"
#include "lib/internal.h"
#include "ravix/parts.h"

namespace ravix::api {
namespace {

const ravix::FilterRow& Row(unsigned filter) {
    if (filter >= ravix::kFilterCount) throw Error(ravix::ListIndexError(filter).what());
    return ravix::CatalogueRow(filter);
}

PassParts::Kind KindOf(const ravix::FilterRow& row) {
    using Kind = PassParts::Kind;
    if (!row.fast) return Kind::Nothing;
    if (!row.wholePicture) return Kind::Context;
    if (row.levelMap.fromCounts) return Kind::LevelCounts;
    if (row.levelMap.fromRange) return Kind::LevelRange;
    return Kind::Whole;
}

const ravix::FilterRow& RowOfKind(unsigned filter, PassParts::Kind kind, const char* map) {
    const ravix::FilterRow& row = Row(filter);
    if (KindOf(row) != kind) throw Error(std::string(row.listName) + " has no level map from " + map);
    return row;
}

// CountBytes takes fewer than 2^32 bytes at a time.
constexpr std::size_t kCountedPiece = std::size_t{1} << 31;

}  // namespace

PassParts PassPartsOf(unsigned filter) {
    const ravix::FilterRow& row = Row(filter);
    PassParts parts;
    parts.kind = KindOf(row);
    if (parts.kind == PassParts::Kind::Context) {
        parts.contextAbove = ravix::ContextAbove(row);
        parts.contextBelow = ravix::ContextBelow(row);
    }
    return parts;
}

void CountLevels(const std::uint8_t* levels, std::size_t count, std::array<std::uint64_t, 256>& counts) {
    for (std::size_t at = 0; at < count; at += kCountedPiece) {
        std::uint32_t part[256];
        ravix::CountBytes(levels + at, std::min(kCountedPiece, count - at), part);
        for (int v = 0; v < 256; ++v) counts[v] += part[v];
    }
}

LevelRange LevelRangeOf(const std::uint8_t* levels, std::size_t count) {
    if (count == 0) return {};
    const ravix::ByteRange range = ravix::RangeOfBytes(levels, count);
    return {range.lo, range.hi};
}

void MapLevels(unsigned filter, const std::array<std::uint64_t, 256>& counts, const std::uint8_t* in,
               std::uint8_t* out, std::size_t count) {
    const ravix::FilterRow& row = RowOfKind(filter, PassParts::Kind::LevelCounts, "the level counts");
    std::uint64_t total = 0;
    std::uint32_t narrow[256];
    for (int v = 0; v < 256; ++v) {
        total = counts[v] > UINT64_MAX - total ? UINT64_MAX : total + counts[v];
        narrow[v] = static_cast<std::uint32_t>(counts[v]);
    }
    if (total > UINT32_MAX)
        throw Error(std::string(row.listName) + " counts levels in 32 bits: at most " + std::to_string(UINT32_MAX) +
                    " pixels, not " + std::to_string(total));
    std::uint8_t map[256];
    row.levelMap.fromCounts(narrow, map);
    ravix::MapBytes(in, out, count, map);
}

void MapLevels(unsigned filter, LevelRange range, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    const ravix::FilterRow& row = RowOfKind(filter, PassParts::Kind::LevelRange, "the range of levels");
    if (range.lowest < 0 || range.highest > 255 || range.lowest > range.highest)
        throw Error("the levels' range [" + std::to_string(range.lowest) + ", " + std::to_string(range.highest) +
                    "] is not one of a picture");
    row.levelMap.fromRange(in, out, count, range.lowest, range.highest);
}

}  // namespace ravix::api
