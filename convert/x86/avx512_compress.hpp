// SPDX-License-Identifier: MIT
// The compress and expand of bytes of the vector scan of run ends, in the form that merges into
// a register rather than the one that zeroes the rest. On Zen 4 the zeroing form takes three
// times as long (one every 7 cycles against one every 2.3, a loop of nothing else), and the
// compiler turns a merge into zeros into the zeroing form; so the register of zeros is hidden
// from it. What the rest of the register holds does not matter to any caller. (The block
// converters' staging keeps the zeroing form: there the merging one measured no different.)
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "convert/x86/instruction_sets.hpp"

// A register of zeros the compiler cannot see through.
COLFIT_AVX512 inline __m512i opaque_zeros() {
    __m512i zeros = _mm512_setzero_si512();
    asm("" : "+v"(zeros));
    return zeros;
}

// The bytes of v at the set bits of mask, in order, from byte 0 on; the rest undefined.
COLFIT_AVX512 inline __m512i compress_bytes(std::uint64_t mask, __m512i v) {
    return _mm512_mask_compress_epi8(opaque_zeros(), mask, v);
}

// The bytes of v from byte 0 on, at the set bits of mask, in order; the rest from into.
COLFIT_AVX512 inline __m512i expand_bytes(__m512i into, std::uint64_t mask, __m512i v) {
    return _mm512_mask_expand_epi8(into, mask, v);
}

// The same, with zeros (or anything: only the expanded bytes count) for the rest.
COLFIT_AVX512 inline __m512i expand_bytes(std::uint64_t mask, __m512i v) {
    return _mm512_mask_expand_epi8(opaque_zeros(), mask, v);
}

// compress_bytes for the 16 bytes of v.
COLFIT_AVX512 inline __m128i compress_bytes(std::uint16_t mask, __m128i v) {
    __m128i zeros = _mm_setzero_si128();
    asm("" : "+v"(zeros));
    return _mm_mask_compress_epi8(zeros, mask, v);
}
