// SPDX-License-Identifier: MIT
// The paths of aarch64 processors: NEON is always there, so the widest path needs no question;
// what each path gives each encoding.
#include "convert/arm/instruction_sets.hpp"
#include "convert/path_parts.hpp"

SimdPath processor_simd_path() {
    return SimdPath::neon;
}

const PathParts& path_parts(SimdPath path) {
    static constexpr PathParts scalar{nullptr, nullptr, nullptr, nullptr, nullptr};
    // Dense Shift-JIS text goes through the stream converter: no block converter of its own.
    static constexpr PathParts neon{shift_jis_scan_neon, nullptr, utf8_scan_neon, nullptr,
                                    euc_jp_scan_neon};
    return path == SimdPath::neon ? neon : scalar;
}
