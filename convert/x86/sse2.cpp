// SPDX-License-Identifier: MIT
// SSE2: the plain scans of Shift-JIS and UTF-8 text, for the processors without AVX2. Every
// x86-64 processor has SSE2, so these need no test of the processor and no target attributes.
// SSE2 has no byte shuffle: the Shift-JIS scan finds the characters that may have a rule with
// compares and looks up only those in the bitmaps of the rules, one by one; and there is no
// block converter, whose table lookups and packing are shuffles.
#include <emmintrin.h>

#include <cstdint>

#include "convert/plain_scan_loops.hpp"
#include "convert/scan_halves.hpp"
#include "convert/x86/instruction_sets.hpp"

namespace {

__m128i bytes(unsigned char value) {
    return _mm_set1_epi8(static_cast<char>(value));
}

// Bytes in [low, high] (unsigned), in two instructions: x - low + 0x80 compares as a signed
// byte below high - low - 0x7F exactly when x - low is at most high - low.
inline __m128i in_range(__m128i x, unsigned char low, unsigned char high) {
    const __m128i shifted = _mm_add_epi8(x, bytes(static_cast<unsigned char>(0x80 - low)));
    return _mm_cmpgt_epi8(bytes(static_cast<unsigned char>(high - low - 0x7F)), shifted);
}

inline std::uint64_t mask_of(__m128i bytes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

// The masks of 16-byte registers 0 to 3 as one of 64 bits (or of 0 and 1 as one of 32).
inline std::uint64_t bits_of(__m128i q0, __m128i q1) {
    return mask_of(q0) | mask_of(q1) << 16;
}
inline std::uint64_t bits_of(__m128i q0, __m128i q1, __m128i q2, __m128i q3) {
    return bits_of(q0, q1) | bits_of(q2, q3) << 32;
}

inline __m128i load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void store(unsigned char* to, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
}

// What the shared scans of UTF-8 and EUC-JP text ask of the registers.
struct Sse2Lanes {
    using Reg = __m128i;
    static Reg bytes(unsigned char value) { return ::bytes(value); }
    static std::uint64_t bits_of(Reg a, Reg b) { return ::bits_of(a, b); }
    static Reg either(Reg a, Reg b) { return _mm_or_si128(a, b); }
};

// --- The plain scan of Shift-JIS text -------------------------------------------------------
// A block of 64 bytes in four registers.

struct ShiftJisConstants {
    __m128i lead_a, lead_b, blank_like_lead;
    unsigned char rule_low, rule_high;
};

// The byte classes of one quarter block (16 bytes).
struct QuarterClasses {
    __m128i lead, blank, line_end, run_stop, attention, pair_candidate;
};

inline QuarterClasses classify(const ShiftJisConstants& k, const unsigned char* at) {
    const __m128i x = load(at);
    const __m128i next = load(at + 1);
    QuarterClasses q;
    q.lead = _mm_or_si128(in_range(x, 0x81, 0x9F), in_range(x, 0xE0, 0xFC));
    q.blank = _mm_cmpeq_epi8(x, bytes(' '));
    q.line_end = _mm_cmpeq_epi8(x, bytes('\n'));
    q.run_stop = _mm_or_si128(_mm_or_si128(q.line_end, _mm_cmpeq_epi8(x, bytes('\r'))),
                              _mm_cmpeq_epi8(x, k.blank_like_lead));
    q.attention = in_range(x, k.rule_low, k.rule_high);
    // A rule lead whose second byte is in 0x40 to 0xBF, where the bitmaps cover it: the
    // offset from 0x40 then has its top bit clear.
    const __m128i offset = _mm_sub_epi8(next, bytes(scan_trail_low));
    const __m128i rule_lead =
        _mm_or_si128(_mm_cmpeq_epi8(x, k.lead_a), _mm_cmpeq_epi8(x, k.lead_b));
    q.pair_candidate = _mm_andnot_si128(offset, rule_lead);
    return q;
}

// The classes of a block as scan_shift_jis_blocks asks for them.
struct BlockClasses {
    QuarterClasses q[4];
    std::uint64_t lead() const { return bits_of(q[0].lead, q[1].lead, q[2].lead, q[3].lead); }
    std::uint64_t blanks() const { return bits_of(q[0].blank, q[1].blank, q[2].blank, q[3].blank); }
    std::uint64_t run_stop() const {
        return bits_of(q[0].run_stop, q[1].run_stop, q[2].run_stop, q[3].run_stop);
    }
    std::uint64_t line_ends(bool blanks) const {
        if (!blanks) return bits_of(q[0].line_end, q[1].line_end, q[2].line_end, q[3].line_end);
        return bits_of(
            _mm_or_si128(q[0].line_end, q[0].blank), _mm_or_si128(q[1].line_end, q[1].blank),
            _mm_or_si128(q[2].line_end, q[2].blank), _mm_or_si128(q[3].line_end, q[3].blank));
    }
    std::uint64_t attention() const {
        return bits_of(q[0].attention, q[1].attention, q[2].attention, q[3].attention);
    }
    std::uint64_t pair_candidates() const {
        return bits_of(q[0].pair_candidate, q[1].pair_candidate, q[2].pair_candidate,
                       q[3].pair_candidate);
    }
};

template <bool columns_agree>
ScanStop scan_shift_jis(const PlainScan& scan, const unsigned char* in, const unsigned char* in_end,
                        unsigned char* out, const unsigned char* out_limit, bool align,
                        bool punct) {
    const ShiftJisConstants k{bytes(scan.leads[0]), bytes(scan.leads[1]),
                              bytes(scan.blank_like_lead), scan.rule_low, scan.rule_high};
    const auto masks = [&k](const unsigned char* at) {
        return BlockClasses{
            {classify(k, at), classify(k, at + 16), classify(k, at + 32), classify(k, at + 48)}};
    };
    const auto copy = [](unsigned char* to, const unsigned char* from) {
        for (int at = 0; at < 64; at += 16) store(to + at, load(from + at));
    };
    return scan_shift_jis_blocks<columns_agree>(scan, in, in_end, out, out_limit, align, punct,
                                                masks, copy);
}

// --- The plain scan of UTF-8 text -----------------------------------------------------------
// 32 bytes in two registers.

inline Utf8Classes<Sse2Lanes> classify(const Utf8Constants<Sse2Lanes>& k, const unsigned char* p,
                                       unsigned char* to) {
    const __m128i v = load(p);
    const __m128i second = load(p + 1);
    const __m128i third = load(p + 2);
    const __m128i second_80 = _mm_cmpeq_epi8(second, k.x80);
    const __m128i quote =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, k.e2), second_80),
                      _mm_cmpeq_epi8(_mm_and_si128(third, k.quote_bits), k.quotes));
    const __m128i space = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, k.e3), second_80),
                                        _mm_cmpeq_epi8(_mm_min_epu8(third, k.space_last), third));
    const __m128i second_high = _mm_cmpeq_epi8(_mm_max_epu8(second, k.xbc), second);
    const __m128i full_width = _mm_and_si128(_mm_cmpeq_epi8(v, k.ef), second_high);
    const __m128i minus =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, k.e2), _mm_cmpeq_epi8(second, k.x88)),
                      _mm_cmpeq_epi8(third, k.x92));
    store(to, v);
    return {_mm_or_si128(_mm_or_si128(quote, minus), _mm_or_si128(space, full_width)),
            _mm_cmpeq_epi8(v, k.blank),
            _mm_or_si128(_mm_cmpeq_epi8(v, k.lf), _mm_cmpeq_epi8(v, k.cr)), space};
}

// --- The plain scan of EUC-JP text ----------------------------------------------------------
// 32 bytes in two registers.

inline EucJpClasses<Sse2Lanes> classify(const EucJpConstants<Sse2Lanes>& k, const unsigned char* p,
                                        unsigned char* to) {
    const __m128i v = load(p);
    const __m128i second = load(p + 1);
    const __m128i offset = _mm_sub_epi8(v, k.a1);
    store(to, v);
    return {_mm_cmpeq_epi8(_mm_min_epu8(offset, k.x5d), offset),
            _mm_or_si128(_mm_cmpeq_epi8(v, k.lead0), _mm_cmpeq_epi8(v, k.lead1)),
            _mm_or_si128(_mm_cmpeq_epi8(v, k.x8e), _mm_cmpeq_epi8(v, k.x8f)),
            _mm_and_si128(_mm_cmpeq_epi8(v, k.a1), _mm_cmpeq_epi8(second, k.a1)),
            _mm_cmpeq_epi8(v, k.blank),
            _mm_or_si128(_mm_cmpeq_epi8(v, k.lf), _mm_cmpeq_epi8(v, k.cr))};
}

}  // namespace

ScanStop shift_jis_scan_sse2(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options) {
    if (options.columns_agree)
        return scan_shift_jis<true>(scan, in, in_end, out, out_limit, options.align, options.punct);
    return scan_shift_jis<false>(scan, in, in_end, out, out_limit, options.align, options.punct);
}

ScanStop euc_jp_scan_sse2(const EucJpTable& table, const unsigned char* in,
                          const unsigned char* in_end, unsigned char* out,
                          const unsigned char* out_limit, const ScanOptions& options) {
    return scan_euc_jp_halves<Sse2Lanes>(table, in, in_end, out, out_limit, options,
                                         [](const auto& k, const unsigned char* p,
                                            unsigned char* to) { return classify(k, p, to); });
}

ScanStop utf8_scan_sse2(const Utf8Rules&, const unsigned char* in, const unsigned char* in_end,
                        unsigned char* out, const unsigned char* out_limit,
                        const ScanOptions& options) {
    return scan_utf8_halves<Sse2Lanes>(in, in_end, out, out_limit, options,
                                       [](const auto& k, const unsigned char* p,
                                          unsigned char* to) { return classify(k, p, to); });
}
