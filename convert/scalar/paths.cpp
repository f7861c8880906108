// SPDX-License-Identifier: MIT
// The paths of processors without an instruction-set folder of their own: scalar only.
#include "convert/path_parts.hpp"

SimdPath processor_simd_path() {
    return SimdPath::scalar;
}

const PathParts& path_parts(SimdPath) {
    static constexpr PathParts scalar{nullptr, nullptr, nullptr, nullptr, nullptr};
    return scalar;
}
