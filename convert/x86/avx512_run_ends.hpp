// SPDX-License-Identifier: MIT
// The run-end pass of the AVX-512 block converters as a vector scan: the blanks of every run end
// of a block at once, and the block's output with them written by one expand per 64 bytes,
// without a loop over the run ends (whose length a processor cannot predict).
//
// The events of a block (its run ends and line ends, at most 16) stand in the lanes of one
// register, in order. At each, write_block's level is a prefix minimum of the events' lags that
// starts over at each line end: a log-step scan. Only the first segment, before the first line
// end, starts from the gap that the block before leaves, so the scan does not wait for it; what
// waits for it is one minimum per lane, and, for the next block, a few scalar operations:
// the blanks of the first segment are the drop of its level, max(0, gap - its lowest lag), and
// the rest of the blanks do not depend on the gap. So blocks overlap where the loop over run ends
// took them one after the other.
//
// Blocks the pass does not fit take write_block: more than 16 events or 8 run ends, a gap far
// from zero, a run end that writes more than block_blanks blanks, or output over 128 bytes.
//
// On the processors it was measured on it is slower than the loop (each block's scan is one long
// chain of dependent steps, where the loop's short steps overlap and its branches are mostly
// predicted on real text), so it is a path of its own, avx512_scan, taken only when COLFIT_SIMD
// names it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "convert/block_masks.hpp"
#include "convert/utf8_block_masks.hpp"
#include "convert/x86/avx512_compress.hpp"
#include "convert/x86/bits.hpp"
#include "convert/x86/instruction_sets.hpp"

namespace run_end_scan {

// Every qword lane: the zeroing forms of the intrinsics take it, since GCC 12 warns about the
// others' undefined source.
constexpr __mmask8 all = 0xFF;

// The low 128 bits of v (the zeroing extract, for the same reason: GCC 12 warns about the cast).
COLFIT_AVX512 inline __m128i low_lanes(__m512i v) {
    return _mm512_maskz_extracti32x4_epi32(0xF, v, 0);
}

// Per event, in byte lanes: output bytes of the block below it (staged), and its lag, output
// columns minus input columns below it.
struct EventColumns {
    __m128i staged, lag;
};

COLFIT_AVX512 inline __m512i iota_bytes() {
    return _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                           45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                           27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                           9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Shift-JIS text, where a column is a byte: where each byte's first candidate stands among the
// staged bytes, from the two candidates of each byte interleaved (an expand of the staged
// positions into them, and every other one taken).
COLFIT_AVX512 inline EventColumns event_columns(const StagedBlock& block, std::uint64_t events,
                                                __m128i positions) {
    constexpr std::uint64_t evens = 0x5555555555555555ULL;
    const std::uint64_t low = _pdep_u64(block.emit_one, evens) | _pdep_u64(block.emit_two, ~evens);
    const std::uint64_t high =
        _pdep_u64(block.emit_one >> 32, evens) | _pdep_u64(block.emit_two >> 32, ~evens);
    const __m512i iota = iota_bytes();
    const __m512i low_staged = expand_bytes(low, iota);
    const __m512i high_staged = expand_bytes(
        high,
        _mm512_add_epi8(iota, _mm512_set1_epi8(static_cast<char>(__builtin_popcountll(low)))));
    const __m512i staged =
        _mm512_permutex2var_epi8(low_staged, _mm512_add_epi8(iota, iota), high_staged);
    EventColumns c;
    c.staged = low_lanes(compress_bytes(events, staged));
    c.lag = _mm_sub_epi8(c.staged, positions);
    return c;
}

// The low bytes of the qword lanes of two registers, as 16 bytes.
COLFIT_AVX512 inline __m128i pack_bytes(const __m512i (&v)[2]) {
    return _mm_unpacklo_epi64(_mm512_maskz_cvtepi64_epi8(all, v[0]),
                              _mm512_maskz_cvtepi64_epi8(all, v[1]));
}

// 64 bytes from at, loaded into a register of their own: the compiler would fold the load into
// the expand, and an expand from memory is microcoded on Zen 4 (about three times the time of the
// whole pass).
COLFIT_AVX512 inline __m512i in_register(const unsigned char* at) {
    __m512i v = _mm512_loadu_si512(at);
    asm("" : "+v"(v));
    return v;
}

COLFIT_AVX512 inline __m512i count_below(std::uint64_t mask, __m512i below) {
    return _mm512_popcnt_epi64(
        _mm512_and_si512(_mm512_set1_epi64(static_cast<long long>(mask)), below));
}

// UTF-8 text: the staged positions by one expand (every event writes a byte), and the columns
// moved by the masks of a column more and a column less, counted below each event.
COLFIT_AVX512 inline EventColumns event_columns(const Utf8StagedBlock& block, std::uint64_t events,
                                                __m128i positions) {
    EventColumns c;
    c.staged = low_lanes(compress_bytes(events, expand_bytes(block.emit, iota_bytes())));
    const __m512i one = _mm512_set1_epi64(1);
    __m512i lag[2];
    for (int h = 0; h < 2; ++h) {
        const __m512i at =
            _mm512_maskz_cvtepu8_epi64(all, h == 0 ? positions : _mm_srli_si128(positions, 8));
        const __m512i below = _mm512_sub_epi64(_mm512_maskz_sllv_epi64(all, one, at), one);
        lag[h] = _mm512_sub_epi64(count_below(block.more, below), count_below(block.less, below));
    }
    c.lag = pack_bytes(lag);
    return c;
}

// max(0, x) and min(0, x), without a branch.
inline std::int64_t at_least_zero(std::int64_t x) {
    return x & ~(x >> 63);
}
inline std::int64_t at_most_zero(std::int64_t x) {
    return x & (x >> 63);
}

// Byte lane i of v, as a signed number.
COLFIT_AVX512 inline std::int64_t lane(__m128i v, unsigned i) {
    const __m128i at = _mm_shuffle_epi8(v, _mm_set1_epi8(static_cast<char>(i)));
    return static_cast<signed char>(_mm_cvtsi128_si32(at));
}

// Step d of a segmented prefix minimum: lanes not yet joined to their segment's start take the
// minimum with the lane d before.
template <int d>
COLFIT_AVX512 inline void min_step(__m128i& v, std::uint32_t& joined) {
    const std::uint32_t take = ~joined & (0xFFFFu << d);
    v = _mm_mask_min_epi8(v, static_cast<__mmask16>(take), v, _mm_bslli_si128(v, d));
    joined |= joined << d;
}

// The OR of the qword lanes of each of two registers.
COLFIT_AVX512 inline void or_lanes(__m512i a, __m512i b, std::uint64_t& a_or, std::uint64_t& b_or) {
    // Chunks of 128 bits: a0|a2, a1|a3, b0|b2, b1|b3; then a and b each into one chunk.
    __m512i v = _mm512_or_si512(_mm512_maskz_shuffle_i64x2(all, a, b, 0x44),
                                _mm512_maskz_shuffle_i64x2(all, a, b, 0xEE));
    v = _mm512_or_si512(v, _mm512_maskz_shuffle_i64x2(all, v, v, 0xB1));
    v = _mm512_or_si512(v, _mm512_maskz_unpackhi_epi64(all, v, v));
    a_or = static_cast<std::uint64_t>(_mm_cvtsi128_si64(low_lanes(v)));
    b_or =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_maskz_extracti32x4_epi32(0xF, v, 2)));
}

// What a block's events give before the gap is known.
struct EventScan {
    __m128i staged_at;  // output bytes of the block below each event
    __m128i low;        // the level after each, but for the first segment's minimum with the gap
    __m128i later;      // blanks of the segments after the first, to each event
    std::int64_t first_low;     // the lowest lag of the first segment (127 for none)
    std::int64_t last;          // low at the last event
    std::int64_t later_blanks;  // blanks of the segments after the first
    std::uint32_t first_segment, run_lanes, line_lanes;
    unsigned count;  // events
    bool fits;       // at most 16 events and 8 run ends
};

// Step d of a prefix sum in bytes, saturated.
template <int d>
COLFIT_AVX512 inline __m128i sum_step(__m128i v) {
    return _mm_adds_epu8(v, _mm_bslli_si128(v, d));
}

template <typename Block>
[[gnu::always_inline]] COLFIT_AVX512 inline EventScan scan_events(const Block& block) {
    EventScan scan;
    const std::uint64_t run_ends = block.run_ends;
    const std::uint64_t line_ends = block.line_ends;
    const std::uint64_t events = run_ends | line_ends;
    scan.count = static_cast<unsigned>(__builtin_popcountll(events));
    scan.fits = scan.count <= 16 && __builtin_popcountll(run_ends) <= 8;

    // Where the events are, and their columns.
    const __m128i positions = low_lanes(compress_bytes(events, iota_bytes()));
    const EventColumns columns = event_columns(block, events, positions);
    scan.staged_at = columns.staged;

    // The levels from the lags, each segment on its own.
    const std::uint32_t line_lanes = static_cast<std::uint32_t>(_pext_u64(line_ends, events));
    const std::uint32_t run_lanes = static_cast<std::uint32_t>(_pext_u64(run_ends, events));
    __m128i low = columns.lag;
    std::uint32_t joined = line_lanes;
    min_step<1>(low, joined);
    min_step<2>(low, joined);
    min_step<4>(low, joined);
    min_step<8>(low, joined);
    // (With no line end, the lowest bit less one is every bit.)
    const std::uint32_t first_segment = ((line_lanes & (0u - line_lanes)) - 1) & 0xFFFFu;
    // (A block of 32 events or more does not fit, and takes write_block.)
    const std::uint32_t lanes = scan.count < 32 ? (1u << scan.count) - 1 : ~0u;

    // The blanks of the later segments, which the gap does not change.
    const __m128i later = _mm_maskz_sub_epi8(static_cast<__mmask16>(run_lanes & ~first_segment),
                                             _mm_bslli_si128(low, 1), low);
    const __m128i later_sums = _mm_sad_epu8(later, _mm_setzero_si128());
    scan.later_blanks = _mm_cvtsi128_si64(later_sums) + _mm_extract_epi64(later_sums, 1);
    scan.later = sum_step<8>(sum_step<4>(sum_step<2>(sum_step<1>(later))));
    const unsigned first_count = static_cast<unsigned>(__builtin_popcount(first_segment & lanes));
    // Whether the block has a first segment, a line end and events at all is as hard to predict
    // as the rest: conditional moves and masks, no branches. A lane of none reads as 0.
    scan.first_low = X86Bits::choose(first_count, lane(low, first_count - 1), 127);
    scan.last = lane(low, scan.count - 1);
    scan.low = low;
    scan.first_segment = first_segment;
    scan.run_lanes = run_lanes;
    scan.line_lanes = line_lanes;
    return scan;
}

// The events of a group's count blocks scanned, into scans.
template <typename Block>
[[gnu::always_inline]] COLFIT_AVX512 inline void scan_group(const Block* blocks, unsigned count,
                                                            EventScan* scans) {
    for (unsigned b = 0; b < count; ++b) scans[b] = scan_events(blocks[b]);
}

// Writes a staged block out as write_block does (see there for copy, blanks and the result),
// with scan its events' scan.
template <typename Block, typename Copy, typename Blanks>
[[gnu::always_inline]] COLFIT_AVX512 inline unsigned write_scanned(
    const Block& block, const EventScan& scan, const unsigned char*& staged_ref,
    unsigned char*& out_ref, std::int64_t& gap, const Copy& copy, const Blanks& blanks,
    __m512i blank_bytes) {
    if (!scan.fits || gap < -60 || gap > 60)
        return write_block<X86Bits>(block, staged_ref, out_ref, gap, copy, blanks);

    // What the next block waits for: the blanks and the level at the end.
    const std::int64_t first_blanks = at_least_zero(gap - scan.first_low);
    const std::int64_t end_level =
        X86Bits::choose(scan.line_lanes, scan.last,
                        gap + at_most_zero(X86Bits::choose(scan.count, scan.last, gap) - gap));
    const unsigned staged_count = staged_bytes(block);
    const std::int64_t out_count = staged_count + first_blanks + scan.later_blanks;

    // The blanks to each event: in the first segment the drop of the level from the gap, after
    // it the first segment's and the later ones'.
    const __m128i first = _mm_max_epi8(
        _mm_subs_epi8(_mm_set1_epi8(static_cast<char>(gap)), scan.low), _mm_setzero_si128());
    const __m128i through = _mm_mask_blend_epi8(
        static_cast<__mmask16>(scan.first_segment),
        _mm_adds_epu8(scan.later, _mm_set1_epi8(static_cast<char>(first_blanks))), first);
    const __m128i before = _mm_bslli_si128(through, 1);
    const __mmask16 runs = static_cast<__mmask16>(scan.run_lanes);
    if (out_count > 128 ||
        _mm_mask_cmpgt_epu8_mask(runs, _mm_sub_epi8(through, before),
                                 _mm_set1_epi8(static_cast<char>(block_blanks))) != 0)
        return write_block<X86Bits>(block, staged_ref, out_ref, gap, copy, blanks);
    const __m128i begin = compress_bytes(runs, _mm_adds_epu8(scan.staged_at, before));
    const __m128i end = compress_bytes(runs, _mm_adds_epu8(scan.staged_at, through));

    // The blanks as bits of the 128 output bytes: each run's, 2^end - 2^begin in 128 bits, are
    // apart from the others'.
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i from = _mm512_maskz_cvtepu8_epi64(all, begin);
    const __m512i to = _mm512_maskz_cvtepu8_epi64(all, end);
    const __m512i sixty_four = _mm512_set1_epi64(64);
    const __m512i from_low = _mm512_maskz_sllv_epi64(all, one, from);
    const __m512i to_low = _mm512_maskz_sllv_epi64(all, one, to);
    const __m512i run_low = _mm512_sub_epi64(to_low, from_low);
    __m512i run_high =
        _mm512_sub_epi64(_mm512_maskz_sllv_epi64(all, one, _mm512_sub_epi64(to, sixty_four)),
                         _mm512_maskz_sllv_epi64(all, one, _mm512_sub_epi64(from, sixty_four)));
    run_high =
        _mm512_mask_sub_epi64(run_high, _mm512_cmplt_epu64_mask(to_low, from_low), run_high, one);
    std::uint64_t blank_low, blank_high;
    or_lanes(run_low, run_high, blank_low, blank_high);

    // The staged bytes expanded between the blanks.
    const unsigned char* const staged = staged_ref;
    unsigned char* const out = out_ref;
    const __m512i out_low = expand_bytes(blank_bytes, ~blank_low, in_register(staged));
    const __m512i out_high = expand_bytes(blank_bytes, ~blank_high,
                                          in_register(staged + __builtin_popcountll(~blank_low)));
    _mm512_storeu_si512(out, out_low);
    _mm512_storeu_si512(out + 64, out_high);
    out_ref = out + out_count;
    staged_ref = staged + staged_count;
    gap = end_level - column_lag(block);
    return 64;
}

// groups(prepare, write) with the hooks of convert_block_groups that take the scan: a group's
// blocks scanned before any is written, then each written from its scan (blank_bytes: a blank
// in every byte). The loop over run ends is convert_block_groups' own, without hooks: routed
// through here as well, it ran 4% slower by default.
template <typename Groups>
[[gnu::always_inline]] COLFIT_AVX512 inline BlockResult with_scanned_run_ends(
    __m512i blank_bytes, const Groups& groups) {
    EventScan scans[block_group];
    // Lambdas, one pair for each caller, so that the compiler takes them into the blocks' loop
    // (convert_block_groups, which calls them, is compiled for no instruction set, so they
    // cannot be always_inline).
    const auto prepare = [&](const auto* blocks, unsigned count)
                             COLFIT_AVX512 { scan_group(blocks, count, scans); };
    const auto write = [&](const auto* blocks, unsigned b, auto&... rest) COLFIT_AVX512 {
        return write_scanned(blocks[b], scans[b], rest..., blank_bytes);
    };
    return groups(prepare, write);
}

}  // namespace run_end_scan
