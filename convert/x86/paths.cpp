// SPDX-License-Identifier: MIT
// The paths of x86-64 processors: the one question of what the processor has, and what each
// path gives each encoding.
#include "convert/path_parts.hpp"
#include "convert/x86/instruction_sets.hpp"

SimdPath processor_simd_path() {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
    // SSE2 is part of x86-64 itself.
    if (!avx2) return SimdPath::sse2;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vpopcntdq"))
        return SimdPath::avx512_scan;
    return SimdPath::avx2;
}

const PathParts& path_parts(SimdPath path) {
    static constexpr PathParts scalar{nullptr, nullptr, nullptr, nullptr, nullptr};
    // No block converter: SSE2 has no byte shuffle for its lookups and packing.
    static constexpr PathParts sse2{shift_jis_scan_sse2, nullptr, utf8_scan_sse2, nullptr,
                                    euc_jp_scan_sse2};
    // The AVX-512 path scans plain text with AVX2, which every processor with AVX-512 has.
    static constexpr PathParts avx2{shift_jis_scan_avx2, shift_jis_blocks_avx2, utf8_scan_avx2,
                                    utf8_blocks_avx2, euc_jp_scan_avx2};
    static constexpr PathParts avx512{shift_jis_scan_avx2, shift_jis_blocks_avx512, utf8_scan_avx2,
                                      utf8_blocks_avx512, euc_jp_scan_avx2};
    static constexpr PathParts avx512_scan{shift_jis_scan_avx2, shift_jis_blocks_avx512_scan,
                                           utf8_scan_avx2, utf8_blocks_avx512_scan,
                                           euc_jp_scan_avx2};
    switch (path) {
        case SimdPath::scalar:
        case SimdPath::neon:  // never usable here
            break;
        case SimdPath::sse2:
            return sse2;
        case SimdPath::avx2:
            return avx2;
        case SimdPath::avx512:
            return avx512;
        case SimdPath::avx512_scan:
            return avx512_scan;
    }
    return scalar;
}
