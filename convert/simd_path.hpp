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
// and the only path that every family has. The families: x86-64 (sse2, avx2, avx512) and
// aarch64 (neon).
enum class SimdPath : std::uint8_t {
    scalar,  // no vector code at all
    sse2,    // SSE2 for the plain scans; no block converter
    avx2,    // AVX2 for the plain scans and the block converter
    avx512,  // AVX2 for the plain scans, AVX-512 with VBMI2 for the block converter
    neon,    // NEON for the plain scans; no block converter
};

// The widest path this processor runs: implemented by the folder of the processor's
// instruction sets, scalar where it has none. Asked once through detected_simd_path and
// usable_simd_path.
SimdPath processor_simd_path();

// The widest path this processor runs, lowered to COLFIT_SIMD when that names a narrower one
// ("scalar", "sse2", "avx2", "avx512", "neon"; any other value leaves the widest). Read once;
// the answer never changes during a run.
SimdPath detected_simd_path();

// The narrower of wanted and the widest path the processor runs; a path of another family than
// the processor's stands for the widest, as an unknown COLFIT_SIMD does.
SimdPath usable_simd_path(SimdPath wanted);

// The path whose simd_path_name is name; none for any other text.
std::optional<SimdPath> simd_path_named(std::string_view name);

// "scalar", "sse2", "avx2", "avx512" or "neon".
const char* simd_path_name(SimdPath path);
