// SPDX-License-Identifier: MIT
#include "convert/simd_path.hpp"

#include <cstdlib>
#include <cstring>

namespace {

// What the processor has, asked once.
SimdPath processor_best() {
    static const SimdPath best = processor_simd_path();
    return best;
}

}  // namespace

SimdPath detected_simd_path() {
    static const SimdPath path = [] {
        // Only for tests and benchmarks: a narrower path than the processor's.
        const char* wanted = std::getenv("COLFIT_SIMD");
        if (wanted == nullptr) return processor_best();
        if (std::strcmp(wanted, "scalar") == 0) return SimdPath::scalar;
        if (std::strcmp(wanted, "avx2") == 0) return usable_simd_path(SimdPath::avx2);
        return processor_best();
    }();
    return path;
}

SimdPath usable_simd_path(SimdPath wanted) {
    const SimdPath best = processor_best();
    return wanted < best ? wanted : best;
}

const char* simd_path_name(SimdPath path) {
    switch (path) {
        case SimdPath::scalar:
            return "scalar";
        case SimdPath::avx2:
            return "avx2";
        case SimdPath::avx512:
            return "avx512";
    }
    return "scalar";
}
