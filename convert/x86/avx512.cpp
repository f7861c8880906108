// SPDX-License-Identifier: MIT
// AVX-512: the block converter of Shift-JIS text, with AVX-512 (VBMI for the table lookups, VBMI2
// for the compress): one block of 64 bytes in one register, its rules looked up 64 or 128 entries
// at a time, and the bytes it writes gathered by one compress per half into a staging area. A group
// of blocks is converted before any is written out, so that the conversion runs without a branch it
// cannot predict, and the run ends of the group are taken one block after the other.
#include <immintrin.h>

#include <cstdint>

#include "convert/block_masks.hpp"
#include "convert/x86/bits.hpp"
#include "convert/x86/instruction_sets.hpp"

#define COLFIT_AVX512                                                             \
    __attribute__((                                                               \
        target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt," \
               "popcnt")))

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
// time, by default 6% less).
template <bool align, bool punct_align>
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
        return BlockGroup{in, carry, count, may_end};
    };
    return convert_groups<X86Bits>(cursor, out_limit, settings, fill, StagedCopy{},
                                   BlankFill{t.blanks});
}

}  // namespace

COLFIT_AVX512 BlockResult shift_jis_blocks_avx512(const BlockTables& tables, BlockCursor cursor,
                                                  const unsigned char* in_end,
                                                  const unsigned char* in_stop,
                                                  const unsigned char* out_limit,
                                                  const BlockOptions& options) {
    static constexpr BlockConverter by_settings[2][2] = {
        {convert<false, false>, convert<false, true>}, {convert<true, false>, convert<true, true>}};
    return by_settings[options.align][options.punct_align](tables, cursor, in_end, in_stop,
                                                           out_limit, options);
}
