// SPDX-License-Identifier: MIT
// AVX-512: the block converter of Shift-JIS text, with AVX-512 (VBMI for the table lookups, VBMI2
// for the compress): one block of 64 bytes in one register, its rules looked up 64 or 128 entries
// at a time, and the bytes it writes gathered by one compress per half into a staging area. A group
// of blocks is converted before any is written out, so that the conversion runs without a branch it
// cannot predict, and the run ends of the group are taken one block after the other.
#include <immintrin.h>

#include <cstdint>

#include "convert/block_masks.hpp"
#include "convert/utf8_block_masks.hpp"
#include "convert/x86/avx512_run_ends.hpp"
#include "convert/x86/bits.hpp"
#include "convert/x86/instruction_sets.hpp"

namespace {

struct Tables512 {
    __m512i single_first, single_second, voiced_add, semi_voiced_add;
    __m512i pair_first_low[2], pair_first_high[2], pair_second_low[2], pair_second_high[2];
    __m512i single_base, trail_base, lead_a, lead_b;
    __m512i interleave_low, interleave_high;  // c0[i], c1[i] for i in 0..31 and 32..63
    __m512i blanks;
};

COLFIT_AVX512 inline __m512i load(const unsigned char* at) {
    return _mm512_loadu_si512(at);
}

COLFIT_AVX512 inline __m512i bytes(unsigned char value) {
    return _mm512_set1_epi8(static_cast<char>(value));
}

COLFIT_AVX512 Tables512 load_tables(const BlockTables& t) {
    Tables512 v;
    v.single_first = load(t.single_first);
    v.single_second = load(t.single_second);
    v.voiced_add = load(t.voiced_add);
    v.semi_voiced_add = load(t.semi_voiced_add);
    for (int n = 0; n < 2; ++n) {
        v.pair_first_low[n] = load(t.pair_first[n]);
        v.pair_first_high[n] = load(t.pair_first[n] + 64);
        v.pair_second_low[n] = load(t.pair_second[n]);
        v.pair_second_high[n] = load(t.pair_second[n] + 64);
    }
    v.single_base = _mm512_set1_epi8(static_cast<char>(t.single_base));
    v.trail_base = _mm512_set1_epi8(static_cast<char>(t.trail_base));
    v.lead_a = _mm512_set1_epi8(static_cast<char>(t.leads[0]));
    v.lead_b = _mm512_set1_epi8(static_cast<char>(t.leads[1]));
    alignas(64) unsigned char low[64], high[64];
    for (int i = 0; i < 32; ++i) {
        low[2 * i] = static_cast<unsigned char>(i);
        low[2 * i + 1] = static_cast<unsigned char>(64 + i);
        high[2 * i] = static_cast<unsigned char>(32 + i);
        high[2 * i + 1] = static_cast<unsigned char>(96 + i);
    }
    v.interleave_low = load(low);
    v.interleave_high = load(high);
    v.blanks = bytes(' ');
    return v;
}

// The entries of a 64-byte table at index (the zeroing form: GCC 12 warns about the other).
COLFIT_AVX512 inline __m512i lookup64(__m512i index, __m512i table) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, table);
}

// Bytes in [low, high].
COLFIT_AVX512 inline __mmask64 in_range(__m512i x, unsigned char low, unsigned char high) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, bytes(low)), bytes(high - low));
}

// Blocks a group, fewer than the shared converter's most. On Zen 4, groups of two took about 2%
// less time than groups of eight by default and with -n, and groups of four 4-5% less than groups
// of two with -p (six and eight fell between).
constexpr unsigned group_blocks(bool punct_align) {
    return punct_align ? 4 : 2;
}
static_assert(group_blocks(true) <= block_group && group_blocks(true) % 2 == 0);

struct StagedCopy {
    COLFIT_AVX512 void operator()(unsigned char* to, const unsigned char* from) const {
        _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    }
};

struct BlankFill {
    __m512i blanks;
    COLFIT_AVX512 void operator()(unsigned char* to) const { _mm512_storeu_si512(to, blanks); }
};

// What the bytes of a block say by themselves, as if each began a character: none of it waits
// for the character starts, which depend on the block before. At a byte that does begin a
// character, a lead byte of a rule is a lead and a byte of the one-byte window a single.
struct BlockBytes {
    __m512i x, rule_first, second;  // the bytes, a rule's text
    __mmask64 lead_class, single_rule, kana, marked, pair_rule, second_written, blank_like, stop,
        blank, line_feed, cr_lf;
};

[[gnu::always_inline]] COLFIT_AVX512 inline BlockBytes examine_block(const Tables512& t,
                                                                     const unsigned char* in,
                                                                     const BlockOptions& settings) {
    const __m512i x = load(in);
    const __m512i next = load(in + 1);
    // The bytes that may lead a double-byte character, 0x81-0x9F and 0xE0-0xFC: with bit 5
    // flipped the two ranges are one, 0xA1-0xDC.
    const __mmask64 lead_class = in_range(_mm512_xor_si512(x, bytes(0x20)), 0xA1, 0xDC);

    // One-byte rules, and the kana that take the mark after them.
    const __m512i single_index = _mm512_sub_epi8(x, t.single_base);
    const __m512i s_first = lookup64(single_index, t.single_first);
    const __m512i voiced_add = lookup64(single_index, t.voiced_add);
    const __m512i semi_add = lookup64(single_index, t.semi_voiced_add);
    const __mmask64 single_rule =
        _mm512_cmple_epu8_mask(single_index, bytes(63)) & _mm512_test_epi8_mask(s_first, s_first);
    const __mmask64 has_voiced = _mm512_test_epi8_mask(voiced_add, voiced_add);
    const __mmask64 has_semi_voiced = _mm512_test_epi8_mask(semi_add, semi_add);
    const __mmask64 voiced_next = _mm512_mask_cmpeq_epi8_mask(has_voiced, next, bytes(voiced_mark));
    const __mmask64 semi_voiced_next =
        _mm512_mask_cmpeq_epi8_mask(has_semi_voiced, next, bytes(semi_voiced_mark));
    __m512i s_second = lookup64(single_index, t.single_second);
    s_second = _mm512_mask_add_epi8(s_second, voiced_next, s_second, voiced_add);
    s_second = _mm512_mask_add_epi8(s_second, semi_voiced_next, s_second, semi_add);

    // Double-byte rules.
    const __m512i trail_index = _mm512_sub_epi8(next, t.trail_base);
    const __mmask64 lead_b = _mm512_cmpeq_epi8_mask(x, t.lead_b);
    const __m512i p_first = _mm512_mask_blend_epi8(
        lead_b, _mm512_permutex2var_epi8(t.pair_first_low[0], trail_index, t.pair_first_high[0]),
        _mm512_permutex2var_epi8(t.pair_first_low[1], trail_index, t.pair_first_high[1]));
    const __m512i p_second = _mm512_mask_blend_epi8(
        lead_b, _mm512_permutex2var_epi8(t.pair_second_low[0], trail_index, t.pair_second_high[0]),
        _mm512_permutex2var_epi8(t.pair_second_low[1], trail_index, t.pair_second_high[1]));
    const __mmask64 pair_rule = (_mm512_cmpeq_epi8_mask(x, t.lead_a) | lead_b) &
                                _mm512_cmple_epu8_mask(trail_index, bytes(127)) &
                                _mm512_test_epi8_mask(p_first, p_first);

    // A rule's text, and the bytes it writes as the second of a character.
    const __mmask64 rule = single_rule | pair_rule;
    const __m512i rule_first = _mm512_mask_blend_epi8(pair_rule, s_first, p_first);
    const __m512i second = _mm512_mask_blend_epi8(pair_rule, s_second, p_second);
    const __mmask64 second_written = _mm512_test_epi8_mask(second, second);
    // What only runs of blanks need: the blanks and the rules written as two, which extend a
    // run; the full stop and comma, after which one is held back; a CR before its LF, which
    // does not end one.
    __mmask64 blank = 0, blank_like = 0, stop = 0, cr_lf = 0;
    if (settings.align) {
        blank = _mm512_cmpeq_epi8_mask(x, bytes(' '));
        blank_like = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(p_first, bytes(' ')),
                                                 p_second, bytes(' '));
    }
    if (settings.punct_align) {
        const __m512i written_first = _mm512_mask_blend_epi8(rule, x, rule_first);
        const __m512i written_second = _mm512_mask_blend_epi8(rule, next, second);
        stop = _mm512_cmpeq_epi8_mask(written_first, bytes(0x81)) &
               in_range(written_second, 0x41, 0x42);
    }
    if (settings.align || settings.punct_align)
        cr_lf =
            _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(x, bytes('\r')), next, bytes('\n'));
    const __mmask64 line_feed = _mm512_cmpeq_epi8_mask(x, bytes('\n'));

    return {x,
            rule_first,
            second,
            lead_class,
            single_rule,
            has_voiced | has_semi_voiced,
            voiced_next | semi_voiced_next,
            pair_rule,
            second_written,
            blank_like,
            stop,
            blank,
            line_feed,
            cr_lf};
}

// Converts an examined block and stages its output at staged, which it moves past it.
[[gnu::always_inline]] COLFIT_AVX512 inline BlockPlan convert_block(const Tables512& t,
                                                                    const BlockBytes& b,
                                                                    BlockCarry& carry,
                                                                    const BlockOptions& settings,
                                                                    unsigned char*& staged) {
    const CharStarts cs = char_starts(b.lead_class, carry);
    const __mmask64 singles = cs.starts & ~cs.leads;
    BlockChars c;
    c.leads = cs.leads;
    c.starts = cs.starts;
    c.pair_rules = b.pair_rule & cs.leads;
    const __mmask64 single_rules = b.single_rule & singles;
    c.rules = single_rules | c.pair_rules;
    const __mmask64 kana = single_rules & b.kana;
    c.marked = single_rules & b.marked;
    c.two = b.second_written & c.rules;
    c.blank = b.blank & singles;
    c.blank_like = b.blank_like & c.pair_rules;
    c.stop = b.stop & cs.starts & ~kana;
    c.line_end = b.line_feed;
    c.cr_lf = b.cr_lf;
    // Every byte writes its own first candidate but a rule's character.
    const __m512i first = _mm512_mask_blend_epi8(c.rules, b.x, b.rule_first);
    const BlockPlan plan = plan_block(c, carry, settings);

    // The chosen candidates in order, each half compressed and stored after the one
    // before.
    const std::uint64_t one = plan.emit_one, two = plan.emit_two;
    constexpr std::uint64_t evens = 0x5555555555555555ULL;
    const std::uint64_t low_mask = _pdep_u64(one, evens) | _pdep_u64(two, ~evens);
    const std::uint64_t high_mask = _pdep_u64(one >> 32, evens) | _pdep_u64(two >> 32, ~evens);
    _mm512_storeu_si512(staged,
                        _mm512_maskz_compress_epi8(
                            low_mask, _mm512_permutex2var_epi8(first, t.interleave_low, b.second)));
    staged += __builtin_popcountll(low_mask);
    _mm512_storeu_si512(
        staged, _mm512_maskz_compress_epi8(
                    high_mask, _mm512_permutex2var_epi8(first, t.interleave_high, b.second)));
    staged += __builtin_popcountll(high_mask);
    return plan;
}

// The block converter for one choice of the settings that decide which masks a block needs and
// how its output is written: with them constant, the compiler leaves out the rest and schedules
// the blocks' work as a whole (with -n this took a fifth less time than with them read at run
// time, by default 6% less). With scan, the run ends are written by the vector scan.
template <bool align, bool punct_align, bool scan>
COLFIT_AVX512 BlockResult convert(const BlockTables& tables, BlockCursor cursor,
                                  const unsigned char* in_end, const unsigned char* in_stop,
                                  const unsigned char* out_limit, const BlockOptions& given) {
    const BlockOptions settings{align, punct_align, given.plain_blocks};
    const Tables512 t = load_tables(tables);

    const auto at_hand = [&](const unsigned char* at) {
        return in_end - at >= block_window && at < in_stop;
    };
    const auto fill = [&](const unsigned char* in, BlockCarry carry, unsigned char* staged,
                          StagedBlock* blocks) COLFIT_AVX512 {
        unsigned count = 0;
        bool may_end = false;
        const auto take = [&](const BlockBytes& bytes) COLFIT_AVX512 {
            const BlockPlan plan = convert_block(t, bytes, carry, settings, staged);
            blocks[count++] = {plan.emit_one, plan.emit_two, plan.run_ends, plan.line_ends};
            in += 64;
            return may_end = may_end_blocks(plan, carry);
        };
        // Two blocks at a time, the second examined before the first is converted.
        while (count < group_blocks(punct_align) && at_hand(in)) {
            const BlockBytes bytes = examine_block(t, in, settings);
            if (count + 1 < group_blocks(punct_align) && at_hand(in + 64)) {
                const BlockBytes after = examine_block(t, in + 64, settings);
                if (take(bytes) || take(after)) break;
            } else if (take(bytes)) {
                break;
            }
        }
        return BlockGroup<>{in, carry, count, may_end};
    };
    if constexpr (scan) {
        return run_end_scan::with_scanned_run_ends(
            t.blanks, [&](const auto& prepare, const auto& write) COLFIT_AVX512 {
                return convert_groups<X86Bits>(cursor, out_limit, settings, fill, StagedCopy{},
                                               BlankFill{t.blanks}, prepare, write);
            });
    } else {
        return convert_groups<X86Bits>(cursor, out_limit, settings, fill, StagedCopy{},
                                       BlankFill{t.blanks});
    }
}

}  // namespace

COLFIT_AVX512 BlockResult shift_jis_blocks_avx512(const BlockTables& tables, BlockCursor cursor,
                                                  const unsigned char* in_end,
                                                  const unsigned char* in_stop,
                                                  const unsigned char* out_limit,
                                                  const BlockOptions& options) {
    static constexpr BlockConverter by_settings[2][2] = {
        {convert<false, false, false>, convert<false, true, false>},
        {convert<true, false, false>, convert<true, true, false>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}

// The same with the vector scan of run ends. With -n no blanks are held back, and there is
// nothing for the scan to do.
COLFIT_AVX512 BlockResult shift_jis_blocks_avx512_scan(
    const BlockTables& tables, BlockCursor cursor, const unsigned char* in_end,
    const unsigned char* in_stop, const unsigned char* out_limit, const BlockOptions& options) {
    static constexpr BlockConverter by_settings[2][2] = {
        {convert<false, false, false>, convert<false, true, false>},
        {convert<true, false, true>, convert<true, true, true>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}

// The block converter of UTF-8 text. The rules are looked up by the first two bytes of a
// three-byte sequence (one compare of each for each row of the tables) and by the low six bits
// of the third with one row bit (a lookup of 128 entries for each two rows); a rule's second and
// third candidates are moved to its second and third bytes across the block's edge.
namespace {

struct Utf8Tables512 {
    int rows, pairs;
    __m512i row_first[utf8_block_rows], row_second[utf8_block_rows];
    __m512i first[utf8_block_rows], second[utf8_block_rows], third[utf8_block_rows],
        info[utf8_block_rows];  // two halves of 64 for each pair of rows
    __m512i voiced_second[2], voiced_third[2], semi_second[2], semi_third[2];
    bool kana;  // some mark may be taken
    __m512i voiced_mark[3], semi_mark[3];
    __m512i after_one, after_two;  // moves bytes one and two places up, from the block before
    __m512i blanks;
};

COLFIT_AVX512 Utf8Tables512 load_utf8_tables(const Utf8BlockTables& t) {
    Utf8Tables512 v;
    v.rows = t.rows;
    v.pairs = (t.rows + 1) / 2;
    for (int r = 0; r < utf8_block_rows; ++r) {
        v.row_first[r] = bytes(t.row_first[r]);
        v.row_second[r] = bytes(t.row_second[r]);
        v.first[r] = load(t.first + 64 * r);
        v.second[r] = load(t.second + 64 * r);
        v.third[r] = load(t.third + 64 * r);
        v.info[r] = load(t.info + 64 * r);
    }
    for (int h = 0; h < 2; ++h) {
        v.voiced_second[h] = load(t.voiced_second + 64 * h);
        v.voiced_third[h] = load(t.voiced_third + 64 * h);
        v.semi_second[h] = load(t.semi_voiced_second + 64 * h);
        v.semi_third[h] = load(t.semi_voiced_third + 64 * h);
    }
    v.kana = t.has_voiced_mark || t.has_semi_voiced_mark;
    for (int i = 0; i < 3; ++i) {
        // A mark that is not there is matched by no byte pair: 0 then 0x80 cannot follow.
        v.voiced_mark[i] = bytes(t.has_voiced_mark ? t.voiced_mark[i] : i == 0 ? 0 : 0x80);
        v.semi_mark[i] = bytes(t.has_semi_voiced_mark ? t.semi_voiced_mark[i] : i == 0 ? 0 : 0x80);
    }
    alignas(64) unsigned char one[64], two[64];
    for (int i = 0; i < 64; ++i) {
        one[i] = static_cast<unsigned char>(i >= 1 ? i - 1 : 127);
        two[i] = static_cast<unsigned char>(i >= 2 ? i - 2 : 126 + i);
    }
    v.after_one = load(one);
    v.after_two = load(two);
    v.blanks = bytes(' ');
    return v;
}

// The entries of a table of rows at the rows found.
COLFIT_AVX512 inline __m512i lookup_rows(const Utf8Tables512& t, const __m512i (&table)[8],
                                         __m512i index, const __mmask64 (&in_pair)[4]) {
    __m512i found = _mm512_permutex2var_epi8(table[0], index, table[1]);
    for (int k = 1; k < t.pairs; ++k)
        found = _mm512_mask_mov_epi8(
            found, in_pair[k], _mm512_permutex2var_epi8(table[2 * k], index, table[2 * k + 1]));
    return found;
}

// Bytes equal to the three of a mark, three places on.
COLFIT_AVX512 inline __mmask64 mark_after(const __m512i (&mark)[3], __m512i at3, __m512i at4,
                                          __m512i at5) {
    return _mm512_mask_cmpeq_epi8_mask(
        _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(at3, mark[0]), at4, mark[1]), at5,
        mark[2]);
}

// What a block's bytes say by themselves, and its rules' candidates.
struct Utf8BlockBytes {
    __m512i x, first, second, third;
    Utf8BlockChars chars;
};

template <bool align, bool punct_align>
[[gnu::always_inline]] COLFIT_AVX512 inline Utf8BlockBytes examine_utf8_block(
    const Utf8Tables512& t, const unsigned char* in) {
    const __m512i x = load(in);
    const __m512i at1 = load(in + 1);
    const __m512i at2 = load(in + 2);

    // The rows of the sequences that begin at each byte, and the entries in them.
    __mmask64 found = 0, odd = 0;
    __mmask64 in_pair[4] = {0, 0, 0, 0};
    for (int r = 0; r < t.rows; ++r) {
        const __mmask64 m = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(x, t.row_first[r]),
                                                        at1, t.row_second[r]);
        found |= m;
        if (r % 2 == 1) odd |= m;
        in_pair[r / 2] |= m;
    }
    // The third byte a continuation byte: 0x80-0xBF are the signed bytes below -64.
    found &= _mm512_cmplt_epi8_mask(at2, bytes(0xC0));
    __m512i index = _mm512_and_si512(at2, bytes(0x3F));
    index = _mm512_mask_add_epi8(index, odd, index, bytes(0x40));
    const __m512i first = _mm512_maskz_mov_epi8(found, lookup_rows(t, t.first, index, in_pair));
    const __m512i info = _mm512_maskz_mov_epi8(found, lookup_rows(t, t.info, index, in_pair));
    __m512i second = lookup_rows(t, t.second, index, in_pair);
    __m512i third = lookup_rows(t, t.third, index, in_pair);

    Utf8BlockChars c;
    c.marked = 0;
    if (t.kana) {
        const __m512i at3 = load(in + 3), at4 = load(in + 4), at5 = load(in + 5);
        const __mmask64 voiced = _mm512_test_epi8_mask(info, bytes(utf8_has_voiced)) &
                                 mark_after(t.voiced_mark, at3, at4, at5);
        const __mmask64 semi = _mm512_test_epi8_mask(info, bytes(utf8_has_semi_voiced)) &
                               mark_after(t.semi_mark, at3, at4, at5);
        second = _mm512_mask_mov_epi8(
            second, voiced,
            _mm512_permutex2var_epi8(t.voiced_second[0], index, t.voiced_second[1]));
        third = _mm512_mask_mov_epi8(
            third, voiced, _mm512_permutex2var_epi8(t.voiced_third[0], index, t.voiced_third[1]));
        second = _mm512_mask_mov_epi8(
            second, semi, _mm512_permutex2var_epi8(t.semi_second[0], index, t.semi_second[1]));
        third = _mm512_mask_mov_epi8(
            third, semi, _mm512_permutex2var_epi8(t.semi_third[0], index, t.semi_third[1]));
        c.marked = voiced | semi;
    }
    c.rule_leads = _mm512_test_epi8_mask(first, first);
    c.more = _mm512_test_epi8_mask(info, bytes(utf8_column_more));
    c.less = _mm512_test_epi8_mask(info, bytes(utf8_column_less));
    c.less_next = _mm512_test_epi8_mask(info, bytes(utf8_column_less_next));
    c.blank = align ? _mm512_cmpeq_epi8_mask(x, bytes(' ')) : 0;
    c.blank_like = align ? _mm512_test_epi8_mask(info, bytes(utf8_blank_like)) : 0;
    c.stop = punct_align ? _mm512_test_epi8_mask(info, bytes(utf8_stop)) : 0;
    c.line_end = _mm512_cmpeq_epi8_mask(x, bytes('\n'));
    c.cr_lf = align || punct_align ? _mm512_mask_cmpeq_epi8_mask(
                                         _mm512_cmpeq_epi8_mask(x, bytes('\r')), at1, bytes('\n'))
                                   : 0;
    c.written_second = 0;
    c.written_third = 0;
    return {x, first, second, third, c};
}

template <bool align, bool punct_align, bool scan>
COLFIT_AVX512 BlockResult convert_utf8(const Utf8BlockTables& tables, BlockCursor cursor,
                                       const unsigned char* in_end, const unsigned char* in_stop,
                                       const unsigned char* out_limit, const BlockOptions& given) {
    const BlockOptions settings{align, punct_align, given.plain_blocks};
    const Utf8Tables512 t = load_utf8_tables(tables);
    // The second and third candidates of the last block converted.
    __m512i last_second = _mm512_setzero_si512(), last_third = _mm512_setzero_si512();

    const auto fill = [&](const unsigned char* in, Utf8BlockCarry carry, unsigned char* staged,
                          Utf8StagedBlock* blocks) COLFIT_AVX512 {
        unsigned count = 0;
        bool may_end = false;
        while (count < group_blocks(punct_align) && in_end - in >= utf8_block_window &&
               in < in_stop) {
            Utf8BlockBytes b = examine_utf8_block<align, punct_align>(t, in);
            // The candidates of rules begun one and two bytes before each byte.
            const __m512i second = _mm512_permutex2var_epi8(b.second, t.after_one, last_second);
            const __m512i third = _mm512_permutex2var_epi8(b.third, t.after_two, last_third);
            b.chars.written_second = _mm512_test_epi8_mask(second, second);
            b.chars.written_third = _mm512_test_epi8_mask(third, third);
            last_second = b.second;
            last_third = b.third;
            const Utf8Plan plan = plan_utf8_block(b.chars, carry, settings);
            __m512i written = _mm512_mask_mov_epi8(b.x, plan.rules, b.first);
            written = _mm512_mask_mov_epi8(written, plan.second, second);
            written = _mm512_mask_mov_epi8(written, plan.third, third);
            _mm512_storeu_si512(staged, _mm512_maskz_compress_epi8(plan.staged.emit, written));
            staged += __builtin_popcountll(plan.staged.emit);
            may_end = record_utf8_block(plan, blocks[count++]);
            in += 64;
            if (may_end) break;
        }
        return BlockGroup<Utf8BlockCarry>{in, carry, count, may_end};
    };
    const auto finish = [&](const unsigned char* in, unsigned char* out, std::int64_t gap,
                            const Utf8BlockCarry& carry) COLFIT_AVX512 {
        alignas(64) unsigned char second[64], third[64];
        _mm512_store_si512(second, last_second);
        _mm512_store_si512(third, last_third);
        const unsigned char candidates[2] = {carry.second != 0 ? second[63] : third[62], third[63]};
        return finish_utf8_blocks(in, out, gap, carry, candidates);
    };
    const Utf8BlockCarry carry = utf8_start_carry(cursor.blank_pending);
    if constexpr (scan) {
        return run_end_scan::with_scanned_run_ends(
            t.blanks, [&](const auto& prepare, const auto& write) COLFIT_AVX512 {
                return convert_block_groups<X86Bits, Utf8StagedBlock>(
                    cursor, carry, out_limit, settings, fill, finish, StagedCopy{},
                    BlankFill{t.blanks}, prepare, write);
            });
    } else {
        return convert_block_groups<X86Bits, Utf8StagedBlock>(
            cursor, carry, out_limit, settings, fill, finish, StagedCopy{}, BlankFill{t.blanks});
    }
}

}  // namespace

COLFIT_AVX512 BlockResult utf8_blocks_avx512(const Utf8BlockTables& tables, BlockCursor cursor,
                                             const unsigned char* in_end,
                                             const unsigned char* in_stop,
                                             const unsigned char* out_limit,
                                             const BlockOptions& options) {
    static constexpr Utf8BlockConverter by_settings[2][2] = {
        {convert_utf8<false, false, false>, convert_utf8<false, true, false>},
        {convert_utf8<true, false, false>, convert_utf8<true, true, false>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}

COLFIT_AVX512 BlockResult utf8_blocks_avx512_scan(const Utf8BlockTables& tables, BlockCursor cursor,
                                                  const unsigned char* in_end,
                                                  const unsigned char* in_stop,
                                                  const unsigned char* out_limit,
                                                  const BlockOptions& options) {
    static constexpr Utf8BlockConverter by_settings[2][2] = {
        {convert_utf8<false, false, false>, convert_utf8<false, true, false>},
        {convert_utf8<true, false, true>, convert_utf8<true, true, true>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}
