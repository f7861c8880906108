// SPDX-License-Identifier: MIT
// The block converter with AVX2: a block of 64 bytes in two registers, the rules looked up
// 16 entries at a time (a tree of byte shuffles and blends over the table's rows), and the bytes
// it writes gathered eight candidates at a time through a table of shuffles.
#include "convert/block_convert.hpp"
#include "convert/block_kernel.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

// A function marked with this is compiled for these instruction sets whatever the flags of the
// build, so it may run only on a processor that has all of them. Helpers carry it too, so that
// they can be inlined into one another.
#define COLFIT_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))

namespace {

// For each mask of eight candidates, the shuffle that packs the chosen ones to the front; the
// second table does the same for the upper eight bytes of a register.
struct CompressTables {
    // Row m holds the positions of the bits set in m, lowest first: for m = 0x05 it is 0, 2 and
    // then six times 0x80.
    unsigned char low[256][8];
    unsigned char high[256][8];
    std::uint16_t spread[256];  // bit i moved to bit 2i
};

// Evaluated at compile time, so the tables are constant data of 4608 bytes and need no set-up
// before the first call.
constexpr CompressTables make_compress_tables() {
    CompressTables t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if ((m >> bit) & 1) {
                t.low[m][n] = static_cast<unsigned char>(bit);
                t.high[m][n] = static_cast<unsigned char>(bit + 8);
                ++n;
            }
        }
        // A shuffle index with its top bit set gives a zero byte. These fillers land behind the
        // packed bytes, where the next store overwrites them.
        for (; n < 8; ++n) t.low[m][n] = t.high[m][n] = 0x80;
        std::uint16_t spread = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // Leaves a free bit after each bit, for the mask of second candidates to be put
            // between: m = 0x05 gives 0x11.
            if ((m >> bit) & 1) spread = static_cast<std::uint16_t>(spread | (1u << (2 * bit)));
        }
        t.spread[m] = spread;
    }
    return t;
}

constexpr CompressTables compress_tables = make_compress_tables();
static_assert(compress_tables.low[0xFF][7] == 7 && compress_tables.high[0x81][1] == 15);
static_assert(compress_tables.spread[0xFF] == 0x5555);

// A table of 64 or 128 entries as rows of 16 bytes, each row in both lanes.
template <int rows>
struct Rows {
    __m256i row[rows];
};

template <int rows>
COLFIT_AVX2 inline Rows<rows> load_rows(const unsigned char* table) {
    Rows<rows> r;
    for (int i = 0; i < rows; ++i) {
        // The byte shuffle looks up within its own 128-bit lane, so both lanes need the whole row.
        r.row[i] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * i)));
    }
    return r;
}

// The bits of an index that choose among rows, each moved to the top of its byte for blendv.
struct RowChoice {
    __m256i bit4, bit5, bit6;
};

// The blend reads only the top bit of each byte, so shifting 16-bit units does no harm: the bits
// that cross from the lower byte into the upper one stay below its top bit. Bit 4 needs a shift by
// 3 to reach bit 7, bit 5 by 2 and bit 6 by 1.
COLFIT_AVX2 inline RowChoice row_choice(__m256i index) {
    return {_mm256_slli_epi16(index, 3), _mm256_slli_epi16(index, 2), _mm256_slli_epi16(index, 1)};
}

// Each shuffle takes the column from the low four bits of the index, and the blends then choose
// the row. Index 0x25 reads column 5 of all four rows; bit 4 clear and bit 5 set leave row 2, so
// entry 37. Bit 6 is ignored, so 64 to 127 repeat entries 0 to 63 and the caller must mask them
// out; from 128 on the result is 0.
COLFIT_AVX2 inline __m256i lookup(const Rows<4>& t, __m256i index, const RowChoice& c) {
    __m256i r01 = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.row[0], index),
                                     _mm256_shuffle_epi8(t.row[1], index), c.bit4);
    __m256i r23 = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.row[2], index),
                                     _mm256_shuffle_epi8(t.row[3], index), c.bit4);
    return _mm256_blendv_epi8(r01, r23, c.bit5);
}

// One more level of blends than for 64 entries: index 0x53 has bits 6 and 4 set and bit 5 clear,
// which leaves row 5, column 3, entry 83. Indexes from 128 on give 0.
COLFIT_AVX2 inline __m256i lookup(const Rows<8>& t, __m256i index, const RowChoice& c) {
    __m256i r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.row[2 * i], index),
                                  _mm256_shuffle_epi8(t.row[2 * i + 1], index), c.bit4);
    }
    __m256i low = _mm256_blendv_epi8(r[0], r[1], c.bit5);
    __m256i high = _mm256_blendv_epi8(r[2], r[3], c.bit5);
    return _mm256_blendv_epi8(low, high, c.bit6);
}

// The rule tables spread into registers once for each call, so that the loop does not broadcast
// the rows again for every block.
struct Tables2 {
    Rows<4> single_first, single_second, voiced_add, semi_voiced_add;
    Rows<8> pair_first[2], pair_second[2];
};

COLFIT_AVX2 inline __m256i bytes(unsigned char value) {
    return _mm256_set1_epi8(static_cast<char>(value));
}

// The subtraction wraps, so bytes below low become large and one unsigned comparison tests both
// ends. AVX2 compares bytes only as signed numbers, hence the minimum: a byte is at most the limit
// when the minimum leaves it unchanged. For 0x81 to 0x9F, 0x80 becomes 0xFF, above the limit 0x1E.
COLFIT_AVX2 inline __m256i in_range(__m256i x, unsigned char low, unsigned char high) {
    __m256i shifted = _mm256_sub_epi8(x, bytes(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(shifted, bytes(high - low)), shifted);
}

COLFIT_AVX2 inline std::uint32_t bits(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

COLFIT_AVX2 inline __m256i is_zero(__m256i v) {
    return _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
}

// 32 mask bits as 32 bytes of 0 or 0xFF.
COLFIT_AVX2 inline __m256i expand(std::uint32_t mask) {
    // Byte i receives the mask byte that holds bit i, and the comparison then tests that bit
    // alone: for bit 9, byte 9 gets mask byte 1 and tests 0x02. The mask is repeated in every
    // 32-bit unit because the shuffle cannot reach across lanes.
    const __m256i spread = _mm256_shuffle_epi8(
        _mm256_set1_epi32(static_cast<int>(mask)),
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                         3, 3, 3, 3, 3, 3, 3));
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// The candidates of 32 bytes and what the masks need of them.
struct HalfBlock {
    // The two bytes that may be written for each input byte. A second of 0 means there is none,
    // which works because no replacement has 0 as its second byte.
    __m256i first, second;
    // One bit for each input byte; the bits for rules, blanks, stops and line ends stand at the
    // first byte of their character.
    std::uint32_t rules, pair_rules, marked, two, blank, blank_like, stop, line_end, cr_lf;
    std::uint32_t kana;
};

// Looks up every byte both as a one-byte character and as the lead of a pair, then keeps the
// results that the masks allow. next holds the bytes one further on, so a second byte or a voiced
// mark beyond the end of this half is seen as well.
COLFIT_AVX2 inline HalfBlock convert_half(const Tables2& t, __m256i x, __m256i next,
                                          std::uint32_t starts) {
    const BlockTables& bt = block_tables;
    // Without this mask the second byte of a double-byte character could be taken for a one-byte
    // character that has a rule.
    const __m256i at_start = expand(starts);
    HalfBlock h;

    // One-byte characters with rules, and the kana that take the mark after them.
    const __m256i single_index = _mm256_sub_epi8(x, bytes(bt.single_base));
    const RowChoice sc = row_choice(single_index);
    const __m256i in_window =
        _mm256_and_si256(at_start, in_range(single_index, 0, 63));
    const __m256i s_first = lookup(t.single_first, single_index, sc);
    __m256i s_second = lookup(t.single_second, single_index, sc);
    const __m256i voiced_add = lookup(t.voiced_add, single_index, sc);
    const __m256i semi_add = lookup(t.semi_voiced_add, single_index, sc);
    // A first byte of 0 in the table means that the code has no rule, even inside the window of 64
    // codes.
    const __m256i single_rule = _mm256_andnot_si256(is_zero(s_first), in_window);
    const __m256i voiced = _mm256_and_si256(
        _mm256_andnot_si256(is_zero(voiced_add), single_rule),
        _mm256_cmpeq_epi8(next, bytes(voiced_mark)));
    const __m256i semi_voiced = _mm256_and_si256(
        _mm256_andnot_si256(is_zero(semi_add), single_rule),
        _mm256_cmpeq_epi8(next, bytes(semi_voiced_mark)));
    // The sum may wrap, as the difference in derive_singles did. With a replacement 83 6E, a
    // voiced form 83 6F and a semi-voiced form 83 70, the table adds 1 or 2 to 6E.
    s_second = _mm256_add_epi8(s_second, _mm256_and_si256(voiced, voiced_add));
    s_second = _mm256_add_epi8(s_second, _mm256_and_si256(semi_voiced, semi_add));
    const __m256i kana =
        _mm256_andnot_si256(is_zero(_mm256_or_si256(voiced_add, semi_add)), single_rule);

    // Double-byte characters with rules.
    const __m256i trail_index = _mm256_sub_epi8(next, bytes(bt.trail_base));
    const RowChoice pc = row_choice(trail_index);
    // With a single lead byte leads[1] equals leads[0], so that lead reads the second set of
    // tables, which derive_pairs has filled with a copy of the first.
    const __m256i lead_b = _mm256_cmpeq_epi8(x, bytes(bt.leads[1]));
    const __m256i lead_ab = _mm256_or_si256(_mm256_cmpeq_epi8(x, bytes(bt.leads[0])), lead_b);
    // As a signed byte, an index above -1 is one of 0 to 127, the range of the pair tables.
    const __m256i pair_window = _mm256_and_si256(
        _mm256_and_si256(at_start, lead_ab),
        _mm256_cmpgt_epi8(trail_index, _mm256_set1_epi8(-1)));
    const __m256i p_first = _mm256_blendv_epi8(lookup(t.pair_first[0], trail_index, pc),
                                               lookup(t.pair_first[1], trail_index, pc), lead_b);
    const __m256i p_second = _mm256_blendv_epi8(lookup(t.pair_second[0], trail_index, pc),
                                                lookup(t.pair_second[1], trail_index, pc), lead_b);
    const __m256i pair_rule = _mm256_andnot_si256(is_zero(p_first), pair_window);

    // Two candidate bytes for every byte: its own and nothing, or its rule's text.
    const __m256i rule = _mm256_or_si256(single_rule, pair_rule);
    // Bytes without a rule keep themselves as first candidate, second bytes of characters
    // included. Which candidates are written is decided later, by the masks emit_one and emit_two.
    h.first = _mm256_blendv_epi8(x, _mm256_blendv_epi8(s_first, p_first, pair_rule), rule);
    h.second = _mm256_and_si256(rule, _mm256_blendv_epi8(s_second, p_second, pair_rule));

    h.rules = bits(rule);
    h.pair_rules = bits(pair_rule);
    h.marked = bits(_mm256_or_si256(voiced, semi_voiced));
    h.kana = bits(kana);
    h.two = ~bits(is_zero(h.second));
    h.blank = bits(_mm256_cmpeq_epi8(x, bytes(' '))) & starts;
    h.blank_like = bits(_mm256_and_si256(
        pair_rule, _mm256_and_si256(_mm256_cmpeq_epi8(p_first, bytes(' ')),
                                    _mm256_cmpeq_epi8(p_second, bytes(' ')))));
    // The stop or comma is looked for in the text as it will be written: 81 41 or 81 42, copied
    // from the input or put there by a rule. Without a rule the second byte is still the next
    // input byte.
    const __m256i written_second = _mm256_blendv_epi8(next, h.second, rule);
    h.stop = bits(_mm256_and_si256(_mm256_cmpeq_epi8(h.first, bytes(0x81)),
                                   in_range(written_second, 0x41, 0x42))) &
             starts & ~h.kana;
    h.line_end = bits(_mm256_cmpeq_epi8(x, bytes('\n'))) & starts;
    // next reaches one byte beyond the half, so a carriage return in the last place still sees its
    // line feed.
    h.cr_lf = bits(_mm256_and_si256(_mm256_cmpeq_epi8(x, bytes('\r')),
                                    _mm256_cmpeq_epi8(next, bytes('\n')))) &
              starts;
    return h;
}

// The upper half must be widened before the shift, since a 32-bit value cannot be shifted by 32.
COLFIT_AVX2 inline std::uint64_t join(std::uint32_t low, std::uint32_t high) {
    return low | static_cast<std::uint64_t>(high) << 32;
}

// Packs the chosen candidates of 8 input bytes (16 candidates, interleaved) to staged.
COLFIT_AVX2 inline unsigned char* pack8(__m128i candidates, std::uint16_t chosen,
                                        unsigned char* staged) {
    const unsigned low = chosen & 0xFF, high = chosen >> 8;
    std::uint64_t low_shuffle, high_shuffle;
    std::memcpy(&low_shuffle, compress_tables.low[low], 8);
    std::memcpy(&high_shuffle, compress_tables.high[high], 8);
    const __m128i packed = _mm_shuffle_epi8(
        candidates, _mm_set_epi64x(static_cast<long long>(high_shuffle),
                                   static_cast<long long>(low_shuffle)));
    // Both stores write eight whole bytes, but staged moves on only by the number chosen, so the
    // next store covers the rest. Up to eight bytes beyond the returned end may be overwritten;
    // the buffer needs that room.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(staged), packed);
    staged += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(staged), _mm_unpackhi_epi64(packed, packed));
    return staged + __builtin_popcount(high);
}

COLFIT_AVX2 inline unsigned char* pack_half(const HalfBlock& h, std::uint32_t one,
                                            std::uint32_t two, unsigned char* staged) {
    // The unpacking works within each lane: low holds the pairs of bytes 0 to 7 and 16 to 23, high
    // those of 8 to 15 and 24 to 31. The groups are therefore listed in turn from low and high, to
    // keep the input order.
    const __m256i low = _mm256_unpacklo_epi8(h.first, h.second);
    const __m256i high = _mm256_unpackhi_epi8(h.first, h.second);
    const __m128i groups[4] = {_mm256_castsi256_si128(low), _mm256_castsi256_si128(high),
                               _mm256_extracti128_si256(low, 1),
                               _mm256_extracti128_si256(high, 1)};
    for (int g = 0; g < 4; ++g) {
        const unsigned shift = 8 * static_cast<unsigned>(g);
        // Even bits choose first candidates, odd bits second ones. With one = 0x03 and two = 0x02
        // the result is 0x05 | 0x08 = 0x0D: one byte for the first input byte, two for the next.
        const std::uint16_t chosen =
            static_cast<std::uint16_t>(compress_tables.spread[(one >> shift) & 0xFF] |
                                       compress_tables.spread[(two >> shift) & 0xFF] << 1);
        staged = pack8(groups[g], chosen, staged);
    }
    return staged;
}

}  // namespace

COLFIT_AVX2 BlockResult convert_blocks_avx2(BlockCursor cursor, const unsigned char* in_end,
                                            const unsigned char* in_stop,
                                            const unsigned char* out_limit,
                                            BlockSettings settings) {
    const BlockTables& bt = block_tables;
    Tables2 t;
    t.single_first = load_rows<4>(bt.single_first);
    t.single_second = load_rows<4>(bt.single_second);
    t.voiced_add = load_rows<4>(bt.voiced_add);
    t.semi_voiced_add = load_rows<4>(bt.semi_voiced_add);
    for (int n = 0; n < 2; ++n) {
        t.pair_first[n] = load_rows<8>(bt.pair_first[n]);
        t.pair_second[n] = load_rows<8>(bt.pair_second[n]);
    }
    alignas(64) unsigned char staged[256];

    const unsigned char* in = cursor.in;
    unsigned char* out = cursor.out;
    std::int64_t gap = cursor.gap;
    // The cursor stands at the first byte of a character, so a run of blanks held back is all that
    // comes in from before.
    BlockCarry carry{0, 0, 0, 0, cursor.blank_pending ? 1u : 0u};
    BlockEnd end = BlockEnd::input;

    // The load at in + 33 reads up to in + 64, which is why 65 bytes must be left and not 64.
    while (in_end - in >= block_window && in < in_stop) {
        // Tested only between blocks, so output can pass out_limit by what a block writes; the
        // caller must leave that room.
        if (out > out_limit) {
            end = BlockEnd::output;
            break;
        }
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
        const __m256i next0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 1));
        const __m256i next1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 33));
        // Second bytes can lie in these ranges too: 83 83 is one character with both bytes in the
        // class. So char_starts has to work out from the class and the carry where characters
        // begin.
        const std::uint64_t lead_class =
            join(bits(_mm256_or_si256(in_range(x0, 0x81, 0x9F), in_range(x0, 0xE0, 0xFC))),
                 bits(_mm256_or_si256(in_range(x1, 0x81, 0x9F), in_range(x1, 0xE0, 0xFC))));
        const CharStarts cs = char_starts(lead_class, carry);
        const HalfBlock h0 = convert_half(t, x0, next0, static_cast<std::uint32_t>(cs.starts));
        const HalfBlock h1 = convert_half(t, x1, next1, static_cast<std::uint32_t>(cs.starts >> 32));

        BlockChars c;
        c.leads = cs.leads;
        c.starts = cs.starts;
        c.rules = join(h0.rules, h1.rules);
        c.pair_rules = join(h0.pair_rules, h1.pair_rules);
        c.marked = join(h0.marked, h1.marked);
        c.two = join(h0.two, h1.two);
        c.blank = join(h0.blank, h1.blank);
        c.blank_like = join(h0.blank_like, h1.blank_like);
        c.stop = join(h0.stop, h1.stop);
        c.line_end = join(h0.line_end, h1.line_end);
        c.cr_lf = join(h0.cr_lf, h1.cr_lf);
        // Kept before plan_block works on the carry, because the test for a plain block needs the
        // state on both sides of the block.
        const bool was_pending = carry.pending != 0;
        const BlockPlan plan = plan_block(c, carry, settings);

        unsigned char* staged_end =
            pack_half(h0, static_cast<std::uint32_t>(plan.emit_one),
                      static_cast<std::uint32_t>(plan.emit_two), staged);
        staged_end = pack_half(h1, static_cast<std::uint32_t>(plan.emit_one >> 32),
                               static_cast<std::uint32_t>(plan.emit_two >> 32), staged_end);
        const auto total = static_cast<unsigned>(staged_end - staged);

        const unsigned stopped = write_block(staged, total, plan, out, gap);
        if (stopped < 64) {
            // The cursor goes to the character that ends the run, inside the block, and the run is
            // still pending for the caller to write.
            return {{in + stopped, out, gap, true}, BlockEnd::long_run};
        }
        in += 64;
        // The block is already written and in is past it, so the caller goes on with the bytes
        // after it. A run pending before or after the block keeps the loop going.
        if (plan.plain && !was_pending && carry.pending == 0) {
            end = BlockEnd::plain;
            break;
        }
    }
    return {finish_blocks(in, out, gap, carry), end};
}

#else

// On other processors nothing is converted: the cursor comes back unchanged, with the same end as
// when too few bytes are left.
BlockResult convert_blocks_avx2(BlockCursor cursor, const unsigned char*, const unsigned char*,
                                const unsigned char*, BlockSettings) {
    return {cursor, BlockEnd::input};
}

#endif
