// Compares a fast filter pass with a plain one written straight from the text.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "filters/filters.h"
#include "test_util.h"

namespace ravix::test {

// Two passes in a row on random pictures of levels base..base+spread-1 (taken
// modulo 256): small spreads keep responses near their thresholds.
template <class Reference>
void ExpectSameAsReference(WorkspaceRoutine routine, Reference reference, std::initializer_list<int> spreads,
                           unsigned seed, int base = 0) {
    std::mt19937 rng(seed);
    for (int spread : spreads) {
        auto ws = MakeWorkspace();
        for (auto& p : ws->CurrentPicture) p = static_cast<std::uint8_t>(base + rng() % spread);
        PictureBuffer want = Buffer(ws->CurrentPicture);
        for (int pass = 1; pass <= 2; ++pass) {
            want = reference(want);
            routine(*ws);
            ASSERT_EQ(ws->CurrentPicture, want) << "pass " << pass << ", spread " << spread;
        }
    }
}

}  // namespace ravix::test
