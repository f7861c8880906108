// SPDX-License-Identifier: MIT
#include "convert/simd_path.hpp"

#include <cstdlib>

namespace {

// What the processor has, asked once.
SimdPath processor_best() {
    // A function-local static is initialized once, even when several threads arrive together.
    static const SimdPath best = processor_simd_path();
    return best;
}

// The path taken unless COLFIT_SIMD names another.
SimdPath default_path() {
    const SimdPath best = processor_best();
    // So avx512_scan is taken only when it is asked for by name.
    return best == SimdPath::avx512_scan ? SimdPath::avx512 : best;
}

// Scalar counts as x86-64 here, so callers must deal with it first.
bool same_family(SimdPath a, SimdPath b) {
    return (a == SimdPath::neon) == (b == SimdPath::neon);
}

}  // namespace

SimdPath detected_simd_path() {
    static const SimdPath path = [] {
        // Only for tests and benchmarks: a narrower path than the processor's.
        const char* wanted = std::getenv("COLFIT_SIMD");
        // The null test comes first because a string_view cannot be built from a null pointer.
        const std::optional<SimdPath> named =
            wanted != nullptr ? simd_path_named(wanted) : std::nullopt;
        return named ? usable_simd_path(*named) : default_path();
    }();
    return path;
}

std::optional<SimdPath> simd_path_named(std::string_view name) {
    for (SimdPath path : all_simd_paths) {
        // Exact, case-sensitive match; a path left out of all_simd_paths could not be named.
        if (name == simd_path_name(path)) return path;
    }
    return std::nullopt;
}

SimdPath usable_simd_path(SimdPath wanted) {
    const SimdPath best = processor_best();
    // Must precede the family test, or wanted scalar on a neon processor would give neon.
    if (wanted == SimdPath::scalar || best == SimdPath::scalar) return SimdPath::scalar;
    if (!same_family(wanted, best)) return default_path();
    // Relies on the enumerator order: avx512 wanted on an avx2 processor gives avx2.
    return wanted < best ? wanted : best;
}

const char* simd_path_name(SimdPath path) {
    switch (path) {
        case SimdPath::scalar:
            return "scalar";
        case SimdPath::sse2:
            return "sse2";
        case SimdPath::avx2:
            return "avx2";
        case SimdPath::avx512:
            return "avx512";
        case SimdPath::avx512_scan:
            return "avx512-scan";
        case SimdPath::neon:
            return "neon";
    }
    // Reached only by a value outside the enumerators.
    return "scalar";
}
