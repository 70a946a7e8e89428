// The shortcuts of mask_rounding.h against the literal formulas: SobelAngle's
// threshold class for every pair of responses the Sobel masks can give (each
// in -1020..1020), the float gradient length for every a² + b² up to 2 · 1020².
#include <gtest/gtest.h>

#include <cmath>

#include "core/filters/mask_rounding.h"
#include "core/workbench/workspace.h"

namespace ravix {
namespace {

int LiteralAngle(int a, int b) {
    if (b == 0) return 0;
    return ClampByte(static_cast<int>(RoundHalfEven(std::atan(static_cast<double>(a) / static_cast<double>(b)))));
}

TEST(SobelAngleClass, MatchesArcTangentForEveryResponsePair) {
    const AngleThresholds& t = SobelAngleThresholds();
    // The thresholds sit where the rounding changes: tan 0.5 and tan 1.5.
    EXPECT_NEAR(t.one, std::tan(0.5), 1e-12);
    EXPECT_NEAR(t.two, std::tan(1.5), 1e-9);
    int seen[3] = {};
    for (int a = -1020; a <= 1020; ++a)
        for (int b = -1020; b <= 1020; ++b) {
            const int expected = LiteralAngle(a, b);
            ASSERT_EQ(SobelAngleClass(a, b, t), expected) << "a " << a << " b " << b;
            ++seen[expected];
        }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(RoundedLength, MatchesDoubleSquareRootForEverySquaredLength) {
    for (int n = 0; n <= 2 * 1020 * 1020; ++n)
        ASSERT_EQ(RoundedLength(n), RoundHalfEven(std::sqrt(static_cast<double>(n)))) << "n " << n;
    // Ends of the rounding steps: 2 up to 6 = 2² + 2, 3 from 7.
    EXPECT_EQ(RoundedLength(6), 2);
    EXPECT_EQ(RoundedLength(7), 3);
}

}  // namespace
}  // namespace ravix
