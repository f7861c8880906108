// SPDX-License-Identifier: MIT
// The instruction paths a conversion may take: the plain scans and block converters of one
// instruction set, or none. What the processor has is asked once, in the folder of its
// instruction sets (convert/x86/, convert/arm/); COLFIT_SIMD narrows the choice for tests and
// benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Each path includes what the paths before it in the same family use; scalar is the narrowest,
// and the only path that every family has. The families: x86-64 (sse2, avx2, avx512,
// avx512_scan) and aarch64 (neon).
enum class SimdPath : std::uint8_t {
    scalar,       // no vector code at all
    sse2,         // SSE2 for the plain scans; no block converter
    avx2,         // AVX2 for the plain scans and the block converter
    avx512,       // AVX2 for the plain scans, AVX-512 with VBMI2 for the block converter
    avx512_scan,  // avx512, with the run ends of a block written by a vector scan, not a loop
    neon,         // NEON for the plain scans; no block converter
};

// Every path, narrowest first in each family.
inline constexpr SimdPath all_simd_paths[] = {SimdPath::scalar,      SimdPath::sse2,
                                              SimdPath::avx2,        SimdPath::avx512,
                                              SimdPath::avx512_scan, SimdPath::neon};

// The widest path this processor runs: implemented by the folder of the processor's
// instruction sets, scalar where it has none. Asked once through detected_simd_path and
// usable_simd_path.
SimdPath processor_simd_path();

// The path a run takes: the widest this processor runs, but avx512 where that is avx512_scan
// (the vector scan of run ends is slower than the loop on the processors it was measured on);
// lowered to COLFIT_SIMD when that names a narrower path than the widest ("scalar", "sse2",
// "avx2", "avx512", "avx512-scan", "neon"; any other value leaves the default). Read once; the
// answer never changes during a run.
SimdPath detected_simd_path();

// The narrower of wanted and the widest path the processor runs; a path of another family than
// the processor's stands for the default, as an unknown COLFIT_SIMD does.
SimdPath usable_simd_path(SimdPath wanted);

// The path whose simd_path_name is name; none for any other text.
std::optional<SimdPath> simd_path_named(std::string_view name);

// "scalar", "sse2", "avx2", "avx512", "avx512-scan" or "neon".
const char* simd_path_name(SimdPath path);
