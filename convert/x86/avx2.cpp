// SPDX-License-Identifier: MIT
// AVX2: the plain scans of Shift-JIS and UTF-8 text, and the block converter of Shift-JIS text.
// Each is compiled for the instructions it uses by target attributes, so the program still
// starts on processors without them.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "convert/block_masks.hpp"
#include "convert/converter.hpp"
#include "convert/plain_scan_loops.hpp"
#include "convert/utf8_block_masks.hpp"
#include "convert/x86/bits.hpp"
#include "convert/x86/instruction_sets.hpp"

namespace {

// --- The plain scan of Shift-JIS text -------------------------------------------------------
// A block of 64 bytes in two registers: the byte classes that need attention found at once,
// and the characters up to the first of them copied.

#define COLFIT_AVX2_SCAN __attribute__((target("avx2,bmi,lzcnt")))

// Bytes in [low, high] (unsigned), in two instructions: x - low + 0x80 compares as a signed
// byte below high - low - 0x7F exactly when x - low is at most high - low.
COLFIT_AVX2_SCAN inline __m256i in_range(__m256i x, unsigned char low, unsigned char high) {
    __m256i shifted = _mm256_add_epi8(x, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high - low - 0x7F)), shifted);
}

COLFIT_AVX2_SCAN inline std::uint64_t bits_of(__m256i low_half, __m256i high_half) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low_half)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high_half)))
               << 32;
}

// The byte classes of one half block (32 bytes) that the block test needs.
struct HalfClasses {
    __m256i lead;       // lead bytes, whether or not they begin a character here
    __m256i blank;      // 0x20
    __m256i line_end;   // LF
    __m256i run_stop;   // LF, CR and the lead of the blank-like characters
    __m256i attention;  // one-byte characters with a rule; leads of double-byte ones
};

struct KernelConstants {
    __m256i trails_a, trails_b;  // bitmaps of second bytes, in both lanes
    __m256i bit_of;              // 1 << (n % 8) for n = 0..15
    __m256i lead_a, lead_b, blank_like_lead;
    unsigned char rule_low, rule_high;
};

COLFIT_AVX2_SCAN inline HalfClasses classify(const KernelConstants& k, const unsigned char* at) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    HalfClasses h;
    h.lead = _mm256_or_si256(in_range(bytes, 0x81, 0x9F), in_range(bytes, 0xE0, 0xFC));
    h.blank = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
    h.line_end = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'));
    h.run_stop = _mm256_or_si256(
        _mm256_or_si256(h.line_end, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'))),
        _mm256_cmpeq_epi8(bytes, k.blank_like_lead));

    // Second bytes 0x40 to 0xBF index the bitmaps (byte (t - 0x40) / 8, bit (t - 0x40) % 8);
    // outside that range the index has its top bit set and the lookup gives 0.
    __m256i offset = _mm256_sub_epi8(next, _mm256_set1_epi8(static_cast<char>(scan_trail_low)));
    __m256i index =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(offset, 3), _mm256_set1_epi8(0x0F)),
                        _mm256_and_si256(offset, _mm256_set1_epi8(static_cast<char>(0x80))));
    __m256i bit = _mm256_shuffle_epi8(k.bit_of, _mm256_and_si256(offset, _mm256_set1_epi8(7)));
    __m256i row = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(bytes, k.lead_a),
                                                   _mm256_shuffle_epi8(k.trails_a, index)),
                                  _mm256_and_si256(_mm256_cmpeq_epi8(bytes, k.lead_b),
                                                   _mm256_shuffle_epi8(k.trails_b, index)));
    __m256i pair_rule = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), bit);
    h.attention = _mm256_or_si256(pair_rule, in_range(bytes, k.rule_low, k.rule_high));
    return h;
}

// The classes of a block as scan_shift_jis_blocks asks for them.
struct BlockClasses {
    HalfClasses low, high;
    COLFIT_AVX2_SCAN std::uint64_t lead() const { return bits_of(low.lead, high.lead); }
    COLFIT_AVX2_SCAN std::uint64_t blanks() const { return bits_of(low.blank, high.blank); }
    COLFIT_AVX2_SCAN std::uint64_t run_stop() const { return bits_of(low.run_stop, high.run_stop); }
    COLFIT_AVX2_SCAN std::uint64_t line_ends(bool blanks) const {
        if (!blanks) return bits_of(low.line_end, high.line_end);
        return bits_of(_mm256_or_si256(low.line_end, low.blank),
                       _mm256_or_si256(high.line_end, high.blank));
    }
    COLFIT_AVX2_SCAN std::uint64_t attention() const {
        return bits_of(low.attention, high.attention);
    }
    // The bitmaps are looked up in the registers: no candidates are left to the loop.
    static std::uint64_t pair_candidates() { return 0; }
};

template <bool columns_agree>
COLFIT_AVX2_SCAN ScanStop scan_blocks(const PlainScan& scan, const unsigned char* in,
                                      const unsigned char* in_end, unsigned char* out,
                                      const unsigned char* out_limit, bool align, bool punct) {
    const bool stops = punct && !columns_agree;
    KernelConstants k;
    k.trails_a = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.trails[stops][0])));
    k.trails_b = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.trails[stops][1])));
    k.bit_of = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4,
                                8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    k.lead_a = _mm256_set1_epi8(static_cast<char>(scan.leads[0]));
    k.lead_b = _mm256_set1_epi8(static_cast<char>(scan.leads[1]));
    k.blank_like_lead = _mm256_set1_epi8(static_cast<char>(scan.blank_like_lead));
    k.rule_low = scan.rule_low;
    k.rule_high = scan.rule_high;

    const auto masks = [&k](const unsigned char* at) COLFIT_AVX2_SCAN {
        return BlockClasses{classify(k, at), classify(k, at + 32)};
    };
    const auto copy = [](unsigned char* to, const unsigned char* from) COLFIT_AVX2_SCAN {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    };
    return scan_shift_jis_blocks<columns_agree>(scan, in, in_end, out, out_limit, align, punct,
                                                masks, copy);
}

// --- The plain scan of UTF-8 text -----------------------------------------------------------

[[gnu::target("avx2")]] inline std::uint64_t mask_of(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The classes of 32 bytes as scan_utf8_blocks asks for them.
struct Utf8Classes {
    __m256i rules, blank, line_end, space;
    [[gnu::target("avx2")]] std::uint64_t work() const { return mask_of(rules); }
    [[gnu::target("avx2")]] std::uint64_t blanks() const { return mask_of(blank); }
    [[gnu::target("avx2")]] std::uint64_t line_ends() const { return mask_of(line_end); }
    [[gnu::target("avx2")]] std::uint64_t run_breaks() const {
        return mask_of(_mm256_or_si256(line_end, space));
    }
};

// The plain scan of scan_utf8_blocks, 32 bytes in one register. Requires AVX2.
[[gnu::target("avx2")]] ScanStop scan_utf8(const unsigned char* in, const unsigned char* in_end,
                                           unsigned char* out, const unsigned char* out_limit,
                                           const ScanOptions& options) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i e2 = _mm256_set1_epi8(static_cast<char>(0xE2));
    const __m256i e3 = _mm256_set1_epi8(static_cast<char>(0xE3));
    const __m256i ef = _mm256_set1_epi8(static_cast<char>(0xEF));
    const __m256i x80 = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i xbc = _mm256_set1_epi8(static_cast<char>(0xBC));
    const __m256i x88 = _mm256_set1_epi8(static_cast<char>(0x88));  // U+2212: E2 88 92
    const __m256i x92 = _mm256_set1_epi8(static_cast<char>(0x92));
    const __m256i quote_bits = _mm256_set1_epi8(static_cast<char>(0xFA));
    const __m256i quotes = _mm256_set1_epi8(static_cast<char>(0x98));  // 98 99 9C 9D under FA
    // U+3000, and U+3001 and U+3002 while re-spacing behind them.
    const __m256i space_last = _mm256_set1_epi8(static_cast<char>(options.punct ? 0x82 : 0x80));
    const auto masks = [&](const unsigned char* p, unsigned char* to)
        __attribute__((target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
        const __m256i second_80 = _mm256_cmpeq_epi8(second, x80);
        const __m256i quote =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, e2), second_80),
                             _mm256_cmpeq_epi8(_mm256_and_si256(third, quote_bits), quotes));
        const __m256i space =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, e3), second_80),
                             _mm256_cmpeq_epi8(_mm256_min_epu8(third, space_last), third));
        const __m256i second_high = _mm256_cmpeq_epi8(_mm256_max_epu8(second, xbc), second);
        const __m256i full_width = _mm256_and_si256(_mm256_cmpeq_epi8(v, ef), second_high);
        const __m256i minus = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(v, e2), _mm256_cmpeq_epi8(second, x88)),
            _mm256_cmpeq_epi8(third, x92));
        const __m256i rules =
            _mm256_or_si256(_mm256_or_si256(quote, minus), _mm256_or_si256(space, full_width));
        const __m256i line_end =
            _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
        return Utf8Classes{rules, _mm256_cmpeq_epi8(v, blank), line_end, space};
    };
    return scan_utf8_blocks(in, in_end, out, out_limit, options, masks);
}

// --- The plain scan of EUC-JP text ----------------------------------------------------------

// The classes of 32 bytes as scan_euc_jp_blocks asks for them; this set looks the rule leads'
// second bytes up itself.
struct EucJpClasses {
    __m256i pair_byte, rule_hit, other_lead, space, blank, line_end;
    [[gnu::target("avx2")]] std::uint64_t pair_bytes() const { return mask_of(pair_byte); }
    static std::uint64_t rule_leads() { return 0; }
    [[gnu::target("avx2")]] std::uint64_t rule_hits() const { return mask_of(rule_hit); }
    [[gnu::target("avx2")]] std::uint64_t other_leads() const { return mask_of(other_lead); }
    [[gnu::target("avx2")]] std::uint64_t spaces() const { return mask_of(space); }
    [[gnu::target("avx2")]] std::uint64_t blanks() const { return mask_of(blank); }
    [[gnu::target("avx2")]] std::uint64_t line_ends() const { return mask_of(line_end); }
};

// The plain scan of scan_euc_jp_blocks, 32 bytes in one register. Requires AVX2.
[[gnu::target("avx2")]] ScanStop scan_euc_jp(const EucJpTable& table, const unsigned char* in,
                                             const unsigned char* in_end, unsigned char* out,
                                             const unsigned char* out_limit,
                                             const ScanOptions& options) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i a1 = _mm256_set1_epi8(static_cast<char>(0xA1));
    const __m256i x5d = _mm256_set1_epi8(static_cast<char>(0xFE - 0xA1));
    const __m256i lead0 = _mm256_set1_epi8(static_cast<char>(table.rule_leads[0]));
    const __m256i lead1 = _mm256_set1_epi8(static_cast<char>(table.rule_leads[1]));
    const __m256i x8e = _mm256_set1_epi8(static_cast<char>(euc_jp_kana_lead));
    const __m256i x8f = _mm256_set1_epi8(static_cast<char>(euc_jp_x0212_lead));
    const __m256i x80 = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i x0f = _mm256_set1_epi8(0x0F);
    // The bitmaps of the two rule leads' second bytes, looked up by byte shuffles: the byte of
    // a second byte's bit by its bits 3 to 6, the bit by its bits 0 to 2.
    const __m256i trails0 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.scan_trails[options.punct][0])));
    const __m256i trails1 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.scan_trails[options.punct][1])));
    const __m256i bits =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const auto masks = [&](const unsigned char* p, unsigned char* to)
        __attribute__((target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i offset = _mm256_sub_epi8(v, a1);
        const __m256i from_80 = _mm256_sub_epi8(second, x80);
        const __m256i index = _mm256_and_si256(_mm256_srli_epi16(from_80, 3), x0f);
        const __m256i bit = _mm256_shuffle_epi8(bits, _mm256_and_si256(from_80, x0f));
        const __m256i marked0 =
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(trails0, index), bit), bit);
        const __m256i marked1 =
            _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(trails1, index), bit), bit);
        // Second bytes below 0x80 have no bit: their index would wrap.
        const __m256i high_second = _mm256_cmpgt_epi8(_mm256_setzero_si256(), second);
        const __m256i hits = _mm256_and_si256(
            high_second, _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(v, lead0), marked0),
                                         _mm256_and_si256(_mm256_cmpeq_epi8(v, lead1), marked1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
        return EucJpClasses{
            _mm256_cmpeq_epi8(_mm256_min_epu8(offset, x5d), offset),
            hits,
            _mm256_or_si256(_mm256_cmpeq_epi8(v, x8e), _mm256_cmpeq_epi8(v, x8f)),
            _mm256_and_si256(_mm256_cmpeq_epi8(v, a1), _mm256_cmpeq_epi8(second, a1)),
            _mm256_cmpeq_epi8(v, blank),
            _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr))};
    };
    return scan_euc_jp_blocks(table, in, in_end, out, out_limit, options, masks);
}

// --- The block converter of Shift-JIS text --------------------------------------------------
// A block of 64 bytes in two registers, the rules looked up 16 entries at a time (a tree of
// byte shuffles and blends over the table's rows), and the bytes it writes gathered eight
// candidates at a time through a table of shuffles into a staging area. A group of blocks is
// packed before any of them is written out, so that the staging area is read only once its
// bytes have settled in memory.

#define COLFIT_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

// The candidates of four input bytes stand as their four first candidates, then their four
// second ones. For each choice of them, indexed by the four bytes that write their first
// (bits 0-3) and the four that write their second too (bits 4-7), the shuffle that packs the
// chosen ones to the front in the order they are written; the second table does the same for
// the upper eight bytes of a register.
struct CompressTables {
    unsigned char low[256][8];
    unsigned char high[256][8];
};

constexpr CompressTables make_compress_tables() {
    CompressTables t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            for (int second = 0; second < 2; ++second) {
                if (((m >> (i + 4 * second)) & 1) == 0) continue;
                t.low[m][n] = static_cast<unsigned char>(i + 4 * second);
                t.high[m][n] = static_cast<unsigned char>(i + 4 * second + 8);
                ++n;
            }
        }
        for (; n < 8; ++n) t.low[m][n] = t.high[m][n] = 0x80;
    }
    return t;
}

constexpr CompressTables compress_tables = make_compress_tables();
static_assert(compress_tables.low[0xFF][7] == 7 && compress_tables.low[0xFF][1] == 4);
static_assert(compress_tables.high[0x99][1] == 12 && compress_tables.high[0x99][2] == 11);
static_assert(compress_tables.low[0x01][1] == 0x80);

COLFIT_AVX2 inline __m256i bytes(unsigned char value) {
    return _mm256_set1_epi8(static_cast<char>(value));
}

// Registers of constant bytes, read from memory once a call. Built in place, a register of one
// byte value takes three instructions (the byte into a general register, from there into a
// vector register, a broadcast), and with sixteen vector registers the compiler builds most of
// them again for every block rather than keep them. Read through a pointer the compiler cannot
// see into, the constants are values like any other: kept on the stack where registers run out,
// and taken from there as the operand of the instruction that needs them.
template <unsigned char... values>
struct ByteConstants {
    static constexpr int count = sizeof...(values);
    alignas(32) unsigned char row[count][32];

    static constexpr int slot(unsigned char value) {
        constexpr unsigned char listed[] = {values...};
        for (int n = 0; n < count; ++n)
            if (listed[n] == value) return n;
        return -1;
    }

    // The row of value.
    template <unsigned char value>
    const unsigned char* of() const {
        constexpr int at = slot(value);
        static_assert(at >= 0, "a constant that is not listed");
        return row[at];
    }
};

template <unsigned char... values>
constexpr ByteConstants<values...> make_byte_constants() {
    ByteConstants<values...> constants{};
    const unsigned char listed[] = {values...};
    for (int n = 0; n < constants.count; ++n)
        for (auto& byte : constants.row[n]) byte = listed[n];
    return constants;
}

template <unsigned char... values>
inline constexpr ByteConstants<values...> byte_constants = make_byte_constants<values...>();

template <unsigned char... values>
void load_constants(ByteConstants<values...>& constants) {
    const void* rows = &byte_constants<values...>;
    asm("" : "+r"(rows));
    std::memcpy(constants.row, rows, sizeof constants.row);
}

// The bytes outside [low, high] (high - low below 255) are those that, moved by 0x80 - low so
// that the range begins at -128, compare above 0x80 + (high - low) as signed bytes. (Asked that
// way round, the compare takes the constant from memory.)
constexpr unsigned char range_move(unsigned char low) {
    return static_cast<unsigned char>(0x80 - low);
}

constexpr unsigned char range_last(unsigned char low, unsigned char high) {
    return static_cast<unsigned char>(0x80 + (high - low));
}

// The byte values the masks compare with: those of the ranges below, of the window of the
// double-byte rules for each number of rows, and the characters looked for.
using Constants =
    ByteConstants<0x20, range_move(0xA1), range_last(0xA1, 0xDC), range_move(0), range_last(0, 63),
                  range_last(0, 15), range_last(0, 31), range_last(0, 47), range_last(0, 79),
                  range_last(0, 95), range_last(0, 111), range_last(0, 127), voiced_mark,
                  semi_voiced_mark, range_move(0x41), range_last(0x41, 0x42), pair_text_mark, 0x80,
                  0x81, '\n', '\r', 0>;

// The register of a constant.
template <unsigned char value>
COLFIT_AVX2 inline __m256i constant(const Constants& consts) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(consts.of<value>()));
}

// Zero bytes, compared with a zero from memory: built in place, the compiler builds it again for
// each compare, there being no register to keep it in.
COLFIT_AVX2 inline __m256i is_zero(const Constants& consts, __m256i v) {
    return _mm256_cmpeq_epi8(v, constant<0>(consts));
}

// Bytes outside [low, high].
template <unsigned char low, unsigned char high>
COLFIT_AVX2 inline __m256i out_of_range(const Constants& consts, __m256i x) {
    const __m256i moved = _mm256_add_epi8(x, constant<range_move(low)>(consts));
    return _mm256_cmpgt_epi8(moved, constant<range_last(low, high)>(consts));
}

// The bytes that cannot lead a double-byte character: those that can are 0x81-0x9F and
// 0xE0-0xFC, and with bit 5 flipped the two ranges are one, 0xA1-0xDC.
COLFIT_AVX2 inline __m256i no_lead_bytes(const Constants& consts, __m256i x) {
    return out_of_range<0xA1, 0xDC>(consts, _mm256_xor_si256(x, constant<0x20>(consts)));
}

COLFIT_AVX2 inline std::uint32_t bits(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// 32 mask bits as 32 bytes of 0 or 0xFF.
COLFIT_AVX2 inline __m256i expand(std::uint32_t mask) {
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(mask)),
                            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// A table of 16 bytes in both lanes of a register.
COLFIT_AVX2 inline __m256i both_lanes(const unsigned char* table) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

COLFIT_AVX2 inline std::uint64_t join(std::uint32_t low, std::uint32_t high) {
    return low | static_cast<std::uint64_t>(high) << 32;
}

// The bytes of high where the top bit of the byte of choice is set, those of low elsewhere, in
// assembly. GCC takes such a blend as one by the sign of each byte, and where one choice serves
// several blends it works that sign out as a mask of its own first: an instruction and a register
// more for each choice.
COLFIT_AVX2 inline __m256i blend_top_bit(__m256i low, __m256i high, __m256i choice) {
    __m256i blended;
    asm("vpblendvb %3, %2, %1, %0" : "=x"(blended) : "x"(low), "x"(high), "x"(choice));
    return blended;
}

// The bits of an index that choose among rows of 16 entries (bits 4, 5 and 6), each moved to
// the top of its byte for blendv.
struct RowChoice {
    __m256i bit[3];
};

COLFIT_AVX2 inline RowChoice row_choice(__m256i index) {
    return {
        {_mm256_slli_epi16(index, 3), _mm256_slli_epi16(index, 2), _mm256_slli_epi16(index, 1)}};
}

// Two registers, one for each half of a block.
struct Halves {
    __m256i v[2];
};

// The entries of a table at the indexes of both halves, from its rows first .. first +
// 2^level - 1 that exist (the table has rows rows): one load and two shuffles a row, two blends
// a pair of rows.
template <int level, int first, int rows>
[[gnu::always_inline]] COLFIT_AVX2 inline Halves lookup(const unsigned char* table,
                                                        const Halves& index,
                                                        const RowChoice (&choice)[2]) {
    if constexpr (level == 0) {
        const __m256i row = both_lanes(table + 16 * first);
        return {{_mm256_shuffle_epi8(row, index.v[0]), _mm256_shuffle_epi8(row, index.v[1])}};
    } else {
        constexpr int half = 1 << (level - 1);
        if constexpr (first + half >= rows) {
            return lookup<level - 1, first, rows>(table, index, choice);
        } else {
            const Halves low = lookup<level - 1, first, rows>(table, index, choice);
            const Halves high = lookup<level - 1, first + half, rows>(table, index, choice);
            return {{blend_top_bit(low.v[0], high.v[0], choice[0].bit[level - 1]),
                     blend_top_bit(low.v[1], high.v[1], choice[1].bit[level - 1])}};
        }
    }
}

constexpr int levels_for(int rows) {
    return rows <= 1 ? 0 : rows <= 2 ? 1 : rows <= 4 ? 2 : 3;
}

// The candidates of 32 bytes and what the masks need of them.
struct HalfBlock {
    __m256i first, second;
    std::uint32_t rules, pair_rules, marked, two, blank, blank_like, stop, line_end, cr_lf;
};

// The two-byte replacements of double-byte characters, as convert_halves looks them up, with
// the entry of pair_short as the index once its top bit is flipped: a mark then indexes its
// replacement, and every other entry, being ASCII or 0, looks up 0. The first bytes stand as
// what turns the mark into them by an exclusive or, so that the other entries stay as they are.
struct PairTexts {
    __m256i flip_first, second;
};

// The halves of a block, x and the bytes after them next, with the character starts of both;
// the full stops and commas are looked for only when stops is true.
template <int pair_rows, bool stops>
[[gnu::always_inline]] COLFIT_AVX2 inline void convert_halves(
    const BlockTables& t, const Constants& consts, const PairTexts& texts, const Halves& x,
    const Halves& next, std::uint64_t starts, HalfBlock (&h)[2]) {
    // The table lookups of both halves share their rows.
    Halves single_index, trail_index;
    RowChoice sc[2], pc[2];
    for (int k = 0; k < 2; ++k) {
        single_index.v[k] = _mm256_sub_epi8(x.v[k], bytes(t.single_base));
        sc[k] = row_choice(single_index.v[k]);
        trail_index.v[k] = _mm256_sub_epi8(next.v[k], bytes(t.trail_base));
        pc[k] = row_choice(trail_index.v[k]);
    }
    const Halves s_class = lookup<2, 0, 4>(t.single_class, single_index, sc);
    const Halves s_second = lookup<2, 0, 4>(t.single_second, single_index, sc);
    constexpr int pair_levels = levels_for(pair_rows);
    const Halves pair_a = lookup<pair_levels, 0, pair_rows>(t.pair_short[0], trail_index, pc);
    const Halves pair_b = lookup<pair_levels, 0, pair_rows>(t.pair_short[1], trail_index, pc);
    const struct {
        __m256i first, voiced_add, semi_voiced_add;
    } classes{both_lanes(t.class_first), both_lanes(t.class_voiced_add),
              both_lanes(t.class_semi_voiced_add)};

    for (int k = 0; k < 2; ++k) {
        const __m256i at_start = expand(static_cast<std::uint32_t>(starts >> (32 * k)));

        // One-byte characters with rules, and what their class says.
        const __m256i in_window =
            _mm256_andnot_si256(out_of_range<0, 63>(consts, single_index.v[k]), at_start);
        const __m256i s_first = _mm256_shuffle_epi8(classes.first, s_class.v[k]);
        const __m256i single_rule = _mm256_andnot_si256(is_zero(consts, s_first), in_window);

        // Double-byte characters with rules, and their two-byte replacements from PairTexts.
        const __m256i lead_b = _mm256_cmpeq_epi8(x.v[k], bytes(t.leads[1]));
        const __m256i lead_ab =
            _mm256_or_si256(_mm256_cmpeq_epi8(x.v[k], bytes(t.leads[0])), lead_b);
        const __m256i pair_window =
            _mm256_andnot_si256(out_of_range<0, static_cast<unsigned char>(16 * pair_rows - 1)>(
                                    consts, trail_index.v[k]),
                                _mm256_and_si256(at_start, lead_ab));
        const __m256i p_short = _mm256_blendv_epi8(pair_a.v[k], pair_b.v[k], lead_b);
        const __m256i pair_rule = _mm256_andnot_si256(is_zero(consts, p_short), pair_window);
        // A two-byte replacement in place of its mark.
        const __m256i text_index = _mm256_xor_si256(p_short, constant<0x80>(consts));
        const __m256i p_first =
            _mm256_xor_si256(p_short, _mm256_shuffle_epi8(texts.flip_first, text_index));
        const __m256i p_second =
            _mm256_and_si256(pair_rule, _mm256_shuffle_epi8(texts.second, text_index));

        // Two candidate bytes for every byte: its own and nothing, or its rule's text.
        const __m256i rule = _mm256_or_si256(single_rule, pair_rule);
        h[k].first =
            _mm256_blendv_epi8(x.v[k], _mm256_blendv_epi8(s_first, p_first, pair_rule), rule);
        // What the mark after a kana adds to its second byte, where it takes one.
        const __m256i mark_add = _mm256_and_si256(
            single_rule,
            _mm256_or_si256(
                _mm256_and_si256(_mm256_cmpeq_epi8(next.v[k], constant<voiced_mark>(consts)),
                                 _mm256_shuffle_epi8(classes.voiced_add, s_class.v[k])),
                _mm256_and_si256(_mm256_cmpeq_epi8(next.v[k], constant<semi_voiced_mark>(consts)),
                                 _mm256_shuffle_epi8(classes.semi_voiced_add, s_class.v[k]))));
        h[k].second = _mm256_or_si256(
            _mm256_add_epi8(_mm256_and_si256(single_rule, s_second.v[k]), mark_add), p_second);

        h[k].rules = bits(rule);
        h[k].pair_rules = bits(pair_rule);
        h[k].marked = ~bits(is_zero(consts, mark_add));
        h[k].blank_like = bits(_mm256_and_si256(
            pair_rule, _mm256_cmpeq_epi8(p_short, constant<pair_text_mark>(consts))));
        h[k].two = ~bits(is_zero(consts, h[k].second));
        h[k].blank = bits(_mm256_cmpeq_epi8(x.v[k], constant<' '>(consts)));
        // The full stop and comma, copied or written, when blanks are held back after them.
        h[k].stop = 0;
        if constexpr (stops) {
            const __m256i written_second = _mm256_blendv_epi8(next.v[k], h[k].second, rule);
            h[k].stop =
                bits(_mm256_andnot_si256(out_of_range<0x41, 0x42>(consts, written_second),
                                         _mm256_cmpeq_epi8(h[k].first, constant<0x81>(consts))));
        }
        h[k].line_end = bits(_mm256_cmpeq_epi8(x.v[k], constant<'\n'>(consts)));
        h[k].cr_lf = bits(_mm256_and_si256(_mm256_cmpeq_epi8(x.v[k], constant<'\r'>(consts)),
                                           _mm256_cmpeq_epi8(next.v[k], constant<'\n'>(consts))));
    }
}

// Packs the chosen candidates of 8 input bytes (16 candidates, four first ones and their
// second ones, then the same for the other four) to staged; low and high index the tables for
// each four.
COLFIT_AVX2 inline unsigned char* pack8(__m128i candidates, unsigned low, unsigned high,
                                        unsigned char* staged) {
    const __m128i shuffle = _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(compress_tables.low[low]))),
        reinterpret_cast<const double*>(compress_tables.high[high])));
    const __m128i packed = _mm_shuffle_epi8(candidates, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(staged), packed);
    staged += X86Bits::bit_count(low);
    // The upper half stored as it stands, with no shuffle to move it down first.
    _mm_storeh_pd(reinterpret_cast<double*>(staged), _mm_castsi128_pd(packed));
    return staged + X86Bits::bit_count(high);
}

// index holds the table indexes of the half's groups of four bytes: entry g for bytes 4g to
// 4g + 3.
COLFIT_AVX2 inline unsigned char* pack_half(const HalfBlock& h, const unsigned char* index,
                                            unsigned char* staged) {
    // Bytes 0-7 stand in the lower lane of low, 8-15 in that of high, 16-23 and 24-31 in their
    // upper lanes.
    const __m256i low = _mm256_unpacklo_epi32(h.first, h.second);
    const __m256i high = _mm256_unpackhi_epi32(h.first, h.second);
    staged = pack8(_mm256_castsi256_si128(low), index[0], index[1], staged);
    staged = pack8(_mm256_castsi256_si128(high), index[2], index[3], staged);
    staged = pack8(_mm256_extracti128_si256(low, 1), index[4], index[5], staged);
    return pack8(_mm256_extracti128_si256(high, 1), index[6], index[7], staged);
}

struct StagedCopy {
    COLFIT_AVX2 void operator()(unsigned char* to, const unsigned char* from) const {
        const auto* source = reinterpret_cast<const __m256i*>(from);
        auto* target = reinterpret_cast<__m256i*>(to);
        _mm256_storeu_si256(target, _mm256_loadu_si256(source));
        _mm256_storeu_si256(target + 1, _mm256_loadu_si256(source + 1));
    }
};

struct BlankFill {
    __m256i blanks;
    COLFIT_AVX2 void operator()(unsigned char* to) const {
        auto* target = reinterpret_cast<__m256i*>(to);
        _mm256_storeu_si256(target, blanks);
        _mm256_storeu_si256(target + 1, blanks);
    }
};

// Converts the block at at and packs its output at staged, which it moves past it.
template <int pair_rows, bool stops>
[[gnu::always_inline]] COLFIT_AVX2 inline BlockPlan convert_block(
    const BlockTables& t, const Constants& consts, const PairTexts& texts, const unsigned char* at,
    BlockCarry& carry, const BlockOptions& settings, unsigned char*& staged) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i next0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i next1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 33));
    const std::uint64_t lead_class =
        ~join(bits(no_lead_bytes(consts, x0)), bits(no_lead_bytes(consts, x1)));
    const CharStarts cs = char_starts(lead_class, carry);
    HalfBlock h[2];
    convert_halves<pair_rows, stops>(t, consts, texts, {{x0, x1}}, {{next0, next1}}, cs.starts, h);
    const HalfBlock &h0 = h[0], &h1 = h[1];

    BlockChars c;
    c.leads = cs.leads;
    c.starts = cs.starts;
    c.rules = join(h0.rules, h1.rules);
    c.pair_rules = join(h0.pair_rules, h1.pair_rules);
    c.marked = join(h0.marked, h1.marked);
    c.two = join(h0.two, h1.two);
    c.blank = join(h0.blank, h1.blank) & cs.starts;
    c.blank_like = join(h0.blank_like, h1.blank_like);
    c.stop = join(h0.stop, h1.stop) & cs.starts;
    c.line_end = join(h0.line_end, h1.line_end);
    c.cr_lf = join(h0.cr_lf, h1.cr_lf);

    const BlockPlan plan = plan_block(c, carry, settings);
    // The table indexes of each four bytes: what they write first in the low nibble, what they
    // write second in the high one. Worked out for the whole block, in the order the groups of
    // four are packed, and read back a byte at a time: one instruction each.
    constexpr std::uint64_t low_nibbles = 0x0F0F0F0F0F0F0F0FULL;
    const std::uint64_t one = plan.emit_one, two = plan.emit_two;
    const std::uint64_t even_fours = (one & low_nibbles) | (two & low_nibbles) << 4;
    const std::uint64_t odd_fours = (one >> 4 & low_nibbles) | (two & ~low_nibbles);
    alignas(16) unsigned char index[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(even_fours)),
                                      _mm_cvtsi64_si128(static_cast<long long>(odd_fours))));
    staged = pack_half(h0, index, staged);
    staged = pack_half(h1, index + 8, staged);
    return plan;
}

template <int pair_rows, bool stops>
COLFIT_AVX2 BlockResult convert(const BlockTables& t, BlockCursor cursor,
                                const unsigned char* in_end, const unsigned char* in_stop,
                                const unsigned char* out_limit, const BlockOptions& settings) {
    Constants consts;
    load_constants(consts);
    alignas(16) unsigned char flip_first[16];
    for (int k = 0; k < 16; ++k)
        flip_first[k] = static_cast<unsigned char>(t.pair_text_first[k] ^ (pair_text_mark + k));
    const PairTexts texts{both_lanes(flip_first), both_lanes(t.pair_text_second)};
    const auto fill = [&](const unsigned char* in, BlockCarry carry, unsigned char* staged,
                          StagedBlock* blocks) COLFIT_AVX2 {
        unsigned count = 0;
        bool may_end = false;
        while (count < block_group && in_end - in >= block_window && in < in_stop) {
            const BlockPlan plan =
                convert_block<pair_rows, stops>(t, consts, texts, in, carry, settings, staged);
            blocks[count++] = {plan.emit_one, plan.emit_two, plan.run_ends, plan.line_ends};
            in += 64;
            if ((may_end = may_end_blocks(plan, carry))) break;
        }
        return BlockGroup<>{in, carry, count, may_end};
    };
    return convert_groups<X86Bits>(cursor, out_limit, settings, fill, StagedCopy{},
                                   BlankFill{constant<' '>(consts)});
}

}  // namespace

COLFIT_AVX2_SCAN ScanStop shift_jis_scan_avx2(const PlainScan& scan, const unsigned char* in,
                                              const unsigned char* in_end, unsigned char* out,
                                              const unsigned char* out_limit,
                                              const ScanOptions& options) {
    if (options.columns_agree)
        return scan_blocks<true>(scan, in, in_end, out, out_limit, options.align, options.punct);
    return scan_blocks<false>(scan, in, in_end, out, out_limit, options.align, options.punct);
}

// Compiled for AVX2 like the scan itself, which then goes inline here.
[[gnu::target("avx2")]] ScanStop euc_jp_scan_avx2(const EucJpTable& table, const unsigned char* in,
                                                  const unsigned char* in_end, unsigned char* out,
                                                  const unsigned char* out_limit,
                                                  const ScanOptions& options) {
    return scan_euc_jp(table, in, in_end, out, out_limit, options);
}

// Compiled for AVX2 like the scan itself, which then goes inline here.
[[gnu::target("avx2")]] ScanStop utf8_scan_avx2(const Utf8Rules&, const unsigned char* in,
                                                const unsigned char* in_end, unsigned char* out,
                                                const unsigned char* out_limit,
                                                const ScanOptions& options) {
    return scan_utf8(in, in_end, out, out_limit, options);
}

COLFIT_AVX2 BlockResult shift_jis_blocks_avx2(const BlockTables& tables, BlockCursor cursor,
                                              const unsigned char* in_end,
                                              const unsigned char* in_stop,
                                              const unsigned char* out_limit,
                                              const BlockOptions& options) {
    // One converter for each number of rows of the double-byte table, with the full stops and
    // commas looked for when blanks are held back after them (-p) and without.
    static constexpr BlockConverter by_rows[2][8] = {
        {convert<1, false>, convert<2, false>, convert<3, false>, convert<4, false>,
         convert<5, false>, convert<6, false>, convert<7, false>, convert<8, false>},
        {convert<1, true>, convert<2, true>, convert<3, true>, convert<4, true>, convert<5, true>,
         convert<6, true>, convert<7, true>, convert<8, true>}};
    const int rows = tables.pair_rows < 1 ? 1 : tables.pair_rows > 8 ? 8 : tables.pair_rows;
    return by_rows[options.punct_align][rows - 1](tables, cursor, in_end, in_stop, out_limit,
                                                  options);
}

// The block converter of UTF-8 text with AVX2. The masks come from compares as with AVX-512,
// but AVX2 has no lookup of 64 entries at once: the rules of a block are looked up one by one
// from the positions where a row's sequence begins, each writing its three candidates at its
// three bytes (into the next block for the last ones), and eight bytes at a time are packed by
// a byte shuffle from a table of 256.
namespace {

// The shuffle that packs the bytes of a mask of eight to the front.
struct PackTable {
    alignas(16) unsigned char shuffle[256][8];
};

constexpr PackTable make_pack_table() {
    PackTable t{};
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        for (int b = 0; b < 8; ++b)
            if ((m >> b & 1) != 0) t.shuffle[m][k++] = static_cast<unsigned char>(b);
        for (; k < 8; ++k) t.shuffle[m][k] = 0x80;
    }
    return t;
}

constexpr PackTable pack_table = make_pack_table();

// Packs the bytes of written (64) that emit chooses to staged, and moves it past them.
COLFIT_AVX2 inline void pack_block(const unsigned char* written, std::uint64_t emit,
                                   unsigned char*& staged) {
    for (int g = 0; g < 8; ++g) {
        const unsigned m = static_cast<unsigned>(emit >> (8 * g)) & 0xFF;
        const __m128i bytes8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(written + 8 * g));
        const __m128i shuffle =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pack_table.shuffle[m]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(staged), _mm_shuffle_epi8(bytes8, shuffle));
        staged += X86Bits::bit_count(m);
    }
}

COLFIT_AVX2 inline __m256i load32(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

COLFIT_AVX2 inline void store32(unsigned char* at, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

// The bytes of a block equal to value, and (with next) those followed by next.
COLFIT_AVX2 inline std::uint64_t equal_bytes(const unsigned char* in, unsigned char value) {
    return join(bits(_mm256_cmpeq_epi8(load32(in), bytes(value))),
                bits(_mm256_cmpeq_epi8(load32(in + 32), bytes(value))));
}

// What the converter keeps from block to block: the candidates that a block's last rules
// write into the next one.
struct Utf8Staging {
    alignas(32) unsigned char first[64];    // at the rules' first bytes, 0 elsewhere
    alignas(32) unsigned char second[96];   // at their second bytes
    alignas(32) unsigned char third[96];    // at their third bytes
    alignas(32) unsigned char row[64];      // the row of the sequence that begins at each byte
    alignas(32) unsigned char written[64];  // what each byte writes if it writes
};

template <bool align, bool punct_align>
[[gnu::always_inline]] COLFIT_AVX2 inline Utf8Plan convert_utf8_block(const Utf8BlockTables& t,
                                                                      const unsigned char* in,
                                                                      Utf8BlockCarry& carry,
                                                                      const BlockOptions& settings,
                                                                      Utf8Staging& s) {
    // The rows of the sequences that begin at each byte, their third byte a continuation one.
    std::uint64_t found = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256i x = load32(in + 32 * h), at1 = load32(in + 32 * h + 1);
        __m256i row = _mm256_setzero_si256();
        __m256i any = _mm256_setzero_si256();
        for (int r = 0; r < t.rows; ++r) {
            const __m256i m = _mm256_and_si256(_mm256_cmpeq_epi8(x, bytes(t.row_first[r])),
                                               _mm256_cmpeq_epi8(at1, bytes(t.row_second[r])));
            row = _mm256_blendv_epi8(row, bytes(static_cast<unsigned char>(r)), m);
            any = _mm256_or_si256(any, m);
        }
        const __m256i third_continues =
            _mm256_cmpgt_epi8(bytes(0xC0), load32(in + 32 * h + 2));  // signed: 0x80-0xBF
        found |= static_cast<std::uint64_t>(bits(_mm256_and_si256(any, third_continues)))
                 << (32 * h);
        store32(s.row + 32 * h, row);
    }

    // The rules one by one: their candidates, and what they do.
    const __m256i zero = _mm256_setzero_si256();
    store32(s.first, zero);
    store32(s.first + 32, zero);
    s.second[0] = s.second[64];
    s.third[0] = s.third[64];
    s.third[1] = s.third[65];
    store32(s.second + 1, zero);
    store32(s.second + 33, zero);
    store32(s.third + 2, zero);
    store32(s.third + 34, zero);
    Utf8BlockChars c{};
    for (std::uint64_t rest = found; rest != 0; rest &= rest - 1) {
        const std::uint64_t p = X86Bits::lowest_bit(rest);
        const std::uint64_t bit = std::uint64_t{1} << p;
        const unsigned char* at = in + p;
        const int e = s.row[p] * 64 + (at[2] & 0x3F);
        const unsigned info = t.info[e];
        unsigned char second = t.second[e], third = t.third[e];
        std::uint32_t after = 0;  // the three bytes after the sequence
        std::memcpy(&after, at + 3, 3);
        std::uint32_t voiced = 0, semi = 0;
        std::memcpy(&voiced, t.voiced_mark, 3);
        std::memcpy(&semi, t.semi_voiced_mark, 3);
        const bool takes_voiced = (info & utf8_has_voiced) != 0 && after == voiced;
        const bool takes_semi = (info & utf8_has_semi_voiced) != 0 && after == semi;
        if (takes_voiced) {
            second = t.voiced_second[e];
            third = t.voiced_third[e];
        } else if (takes_semi) {
            second = t.semi_voiced_second[e];
            third = t.semi_voiced_third[e];
        }
        s.first[p] = t.first[e];
        s.second[p + 1] = second;
        s.third[p + 2] = third;
        c.rule_leads |= t.first[e] != 0 ? bit : 0;
        c.marked |= takes_voiced || takes_semi ? bit : 0;
        c.more |= (info & utf8_column_more) != 0 ? bit : 0;
        c.less |= (info & utf8_column_less) != 0 ? bit : 0;
        c.less_next |= (info & utf8_column_less_next) != 0 ? bit : 0;
        c.blank_like |= (info & utf8_blank_like) != 0 ? bit : 0;
        c.stop |= (info & utf8_stop) != 0 ? bit : 0;
    }
    if (!align) c.blank_like = 0;
    if (!punct_align) c.stop = 0;
    const auto nonzero = [](const unsigned char* at) COLFIT_AVX2 {
        return ~join(bits(_mm256_cmpeq_epi8(load32(at), _mm256_setzero_si256())),
                     bits(_mm256_cmpeq_epi8(load32(at + 32), _mm256_setzero_si256())));
    };
    c.written_second = nonzero(s.second);
    c.written_third = nonzero(s.third);
    if constexpr (align) c.blank = equal_bytes(in, ' ');
    c.line_end = equal_bytes(in, '\n');
    if constexpr (align || punct_align)
        c.cr_lf = equal_bytes(in, '\r') &
                  (c.line_end >> 1 | (in[64] == '\n' ? std::uint64_t{1} << 63 : 0));
    const Utf8Plan plan = plan_utf8_block(c, carry, settings);

    // Each byte writes itself, its rule's first byte, or the second or third of a rule before.
    for (int h = 0; h < 2; ++h) {
        __m256i written = load32(in + 32 * h);
        const auto put = [&](std::uint64_t mask, const unsigned char* from) COLFIT_AVX2 {
            written = _mm256_blendv_epi8(written, load32(from + 32 * h),
                                         expand(static_cast<std::uint32_t>(mask >> (32 * h))));
        };
        put(plan.rules, s.first);
        put(plan.second, s.second);
        put(plan.third, s.third);
        store32(s.written + 32 * h, written);
    }
    return plan;
}

template <bool align, bool punct_align>
COLFIT_AVX2 BlockResult convert_utf8(const Utf8BlockTables& tables, BlockCursor cursor,
                                     const unsigned char* in_end, const unsigned char* in_stop,
                                     const unsigned char* out_limit, const BlockOptions& given) {
    const BlockOptions settings{align, punct_align, given.plain_blocks};
    Utf8Staging s;
    std::memset(s.second, 0, sizeof s.second);
    std::memset(s.third, 0, sizeof s.third);
    const auto fill = [&](const unsigned char* in, Utf8BlockCarry carry, unsigned char* staged,
                          Utf8StagedBlock* blocks) COLFIT_AVX2 {
        unsigned count = 0;
        bool may_end = false;
        while (count < block_group && in_end - in >= utf8_block_window && in < in_stop) {
            const Utf8Plan plan =
                convert_utf8_block<align, punct_align>(tables, in, carry, settings, s);
            pack_block(s.written, plan.staged.emit, staged);
            may_end = record_utf8_block(plan, blocks[count++]);
            in += 64;
            if (may_end) break;
        }
        return BlockGroup<Utf8BlockCarry>{in, carry, count, may_end};
    };
    const auto finish = [&](const unsigned char* in, unsigned char* out, std::int64_t gap,
                            const Utf8BlockCarry& carry) {
        const unsigned char candidates[2] = {carry.second != 0 ? s.second[64] : s.third[64],
                                             s.third[65]};
        return finish_utf8_blocks(in, out, gap, carry, candidates);
    };
    return convert_block_groups<X86Bits, Utf8StagedBlock>(
        cursor, utf8_start_carry(cursor.blank_pending), out_limit, settings, fill, finish,
        StagedCopy{}, BlankFill{bytes(' ')});
}

}  // namespace

COLFIT_AVX2 BlockResult utf8_blocks_avx2(const Utf8BlockTables& tables, BlockCursor cursor,
                                         const unsigned char* in_end, const unsigned char* in_stop,
                                         const unsigned char* out_limit,
                                         const BlockOptions& options) {
    static constexpr Utf8BlockConverter by_settings[2][2] = {
        {convert_utf8<false, false>, convert_utf8<false, true>},
        {convert_utf8<true, false>, convert_utf8<true, true>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}
