// The pictures the row test runs every filter on: sizes from the smallest
// allowed to over a million pixels, of four kinds; and the rows as test
// parameters, named by their list names.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/picture/picture.h"

namespace ravix::test {

struct Size {
    int width, height;
};
inline constexpr Size kSizes[] = {{16, 16}, {17, 23}, {320, 200}, {321, 199}, {1000, 37}, {1536, 1024}};

enum class Kind { Random, Flat, Ramp, NearThreshold };
inline constexpr Kind kKinds[] = {Kind::Random, Kind::Flat, Kind::Ramp, Kind::NearThreshold};
inline const char* KindName(Kind k) {
    switch (k) {
        case Kind::Random: return "random";
        case Kind::Flat: return "flat";
        case Kind::Ramp: return "ramp";
        case Kind::NearThreshold: return "near-threshold";
    }
    return "?";
}

inline Picture Make(Kind kind, Size size, unsigned seed) {
    Picture p(size.width, size.height);
    std::mt19937 rng(seed);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            int v = 0;
            switch (kind) {
                case Kind::Random: v = static_cast<int>(rng() & 255); break;
                case Kind::Flat: v = 77; break;
                case Kind::Ramp: v = (x * 255) / (size.width - 1) + y; break;
                // Levels a few steps around the middle keep every response near its thresholds.
                case Kind::NearThreshold: v = 125 + static_cast<int>(rng() % 7); break;
            }
            p.at(x, y) = static_cast<std::uint8_t>(v);
        }
    return p;
}

// Every row's index, RegionGrow included.
inline std::vector<unsigned> AllRowIndices() {
    std::vector<unsigned> rows;
    for (const FilterRow& row : FilterRows()) rows.push_back(row.index);
    return rows;
}

// "Hurst_Operator": the list name with every character that is not a letter
// or digit as '_'.
inline std::string RowTestName(const ::testing::TestParamInfo<unsigned>& info) {
    std::string name;
    for (char c : std::string(CatalogueRow(info.param).listName))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace ravix::test
