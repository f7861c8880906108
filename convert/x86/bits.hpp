// SPDX-License-Identifier: MIT
// The bit operations of the block converters' mask logic (convert/block_masks.hpp) on x86-64, in
// assembly: bzhi, tzcnt, lzcnt and popcnt, each into a register of its own, and a conditional
// move. From intrinsics or builtins the compiler first clears the output of tzcnt, lzcnt and
// popcnt or copies the operand into it, to break the false dependency that some older processors
// have on that output, which in the block converters costs more than the dependency does (the
// processors since have none); and it may turn the conditional move into a branch that cannot be
// predicted. Every processor that runs the block converters has these instructions.
//
// Measured on Zen 4 (hyperfine, pinned, the 64 MB legacy.sjis of bench/make_corpus.py, default
// options): with intrinsics for all five (_bzhi_u64, _tzcnt_u64, _lzcnt_u64, _mm_popcnt_u64 and
// a plain choice), 87.6 ms instead of 63.3 ms on the AVX2 path and 58.9 ms instead of 33.1 ms on
// the AVX-512 path; with the conditional move alone in assembly, 72.1 ms instead of 51.9 ms and
// 50.4 ms instead of 32.5 ms.
#pragma once

#include <cstdint>

struct X86Bits {
    static std::uint64_t below(std::uint64_t mask, std::uint64_t p) {
        std::uint64_t kept;
        asm("bzhi %2, %1, %0" : "=r"(kept) : "r"(mask), "r"(p));
        return kept;
    }

    static std::uint64_t lowest_bit(std::uint64_t mask) {
        std::uint64_t index;
        asm("tzcnt %1, %0" : "=r"(index) : "r"(mask));
        return index;
    }

    static std::uint64_t highest_bit(std::uint64_t mask) {
        std::uint64_t zeros;
        asm("lzcnt %1, %0" : "=r"(zeros) : "r"(mask));
        return zeros ^ 63;  // 63 - zeros for 0 to 63, 127 for none
    }

    static std::uint64_t bit_count(std::uint64_t mask) {
        std::uint64_t count;
        asm("popcnt %1, %0" : "=r"(count) : "r"(mask));
        return count;
    }

    static std::int64_t choose(std::uint64_t flag, std::int64_t when_set, std::int64_t otherwise) {
        asm("test %[flag], %[flag]\n\tcmovnz %[when_set], %[otherwise]"
            : [otherwise] "+r"(otherwise)
            : [flag] "r"(flag), [when_set] "r"(when_set)
            : "cc");
        return otherwise;
    }
};
