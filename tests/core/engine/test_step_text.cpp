// Counts and filter numbers as the command line and the Python module give them.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/engine/catalogue.h"
#include "core/engine/steps.h"

namespace ravix {
namespace {

// A count is digits alone, with a value from 1 to 1000. Leading zeros are allowed, so "007" gives
// 7, while signs, spaces, trailing letters and empty text give no count. The eleven-digit case
// doesn't fit a 32-bit int and must be refused, not wrapped into range.
TEST(StepText, RepeatCountIsStrictDecimal) {
    struct Case {
        std::string_view text;
        std::optional<int> count;
    };
    for (const Case& c : {
             Case{"1", 1},
             Case{"1000", 1000},
             Case{"007", 7},
             Case{"0", std::nullopt},
             Case{"1001", std::nullopt},
             Case{"-1", std::nullopt},
             Case{"+5", std::nullopt},
             Case{" 5", std::nullopt},
             Case{"5 ", std::nullopt},
             Case{"5x", std::nullopt},
             Case{"", std::nullopt},
             Case{"99999999999", std::nullopt},
         })
        EXPECT_EQ(RepeatCountFrom(c.text), c.count) << c.text;
    EXPECT_EQ(RepeatCountFrom(1LL), 1);
    EXPECT_EQ(RepeatCountFrom(1000LL), 1000);
    EXPECT_EQ(RepeatCountFrom(0LL), std::nullopt);
    // Far beyond a 32-bit int; it must give no count.
    EXPECT_EQ(RepeatCountFrom(1LL << 40), std::nullopt);
}

TEST(StepText, FilterNumbers) {
    EXPECT_EQ(FilterIndexFromNumber(0), 0u);
    // Numbers start at 0, so kFilterCount - 1 is the last valid one and kFilterCount itself is
    // refused.
    EXPECT_EQ(FilterIndexFromNumber(kFilterCount - 1), kFilterCount - 1);
    EXPECT_EQ(FilterIndexFromNumber(kFilterCount), std::nullopt);
    EXPECT_EQ(FilterIndexFromNumber(-1), std::nullopt);
    // The number and its decimal text name the same filter.
    EXPECT_EQ(FilterIndexFromText("23"), FilterIndexFromNumber(23));
}

}  // namespace
}  // namespace ravix
