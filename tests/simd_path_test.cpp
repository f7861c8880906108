// SPDX-License-Identifier: MIT
// The choice of instruction paths: whatever path a caller asks for, the converters get one this
// processor runs, with the plain scans of its family. Tests and benchmarks name the widest path
// of either family (FeedPlan asks for avx512 by default); a wrong answer would leave them on the
// portable path without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "convert/path_parts.hpp"
#include "convert/simd_path.hpp"
#include "tests/convert_support.hpp"

namespace {

constexpr SimdPath every_path[] = {SimdPath::scalar, SimdPath::avx2, SimdPath::avx512,
                                   SimdPath::neon};

TEST(SimdPaths, EveryWantedPathGivesOneTheProcessorRuns) {
    const std::vector<SimdPath> usable = usable_simd_paths();
    ASSERT_FALSE(usable.empty());
    EXPECT_EQ(usable.front(), SimdPath::scalar);
    const SimdPath widest = usable.back();
    for (SimdPath wanted : every_path) {
        const SimdPath given = usable_simd_path(wanted);
        EXPECT_NE(std::find(usable.begin(), usable.end(), given), usable.end())
            << simd_path_name(wanted) << " gave " << simd_path_name(given);
        EXPECT_EQ(usable_simd_path(given), given) << simd_path_name(given);
        // A path the processor does not run stands for its widest.
        if (std::find(usable.begin(), usable.end(), wanted) == usable.end()) {
            EXPECT_EQ(given, widest) << simd_path_name(wanted);
        }
    }
    EXPECT_EQ(usable_simd_path(SimdPath::scalar), SimdPath::scalar);
}

TEST(SimdPaths, EveryPathButScalarHasThePlainScans) {
    for (SimdPath path : usable_simd_paths()) {
        const PathParts& parts = path_parts(path);
        const bool vector = path != SimdPath::scalar;
        EXPECT_EQ(parts.shift_jis_scan != nullptr, vector) << simd_path_name(path);
        EXPECT_EQ(parts.utf8_scan != nullptr, vector) << simd_path_name(path);
        if (!vector) {
            EXPECT_EQ(parts.shift_jis_blocks, nullptr);
        }
    }
}

}  // namespace
