// SPDX-License-Identifier: MIT
// The mask logic of the UTF-8 block converters, the part of them that every instruction set
// shares (convert/block_masks.hpp has the rest, for both encodings). A rule's source is three
// bytes, and each byte of it takes the place of one byte of the replacement: the first writes
// the replacement's first byte, the second and third its second and third bytes or nothing. So
// every input byte has one candidate, a rule may end in the next block, and so may a kana's
// mark. Columns: a character without a rule (a malformed byte too) takes out as many columns
// as it brings in, so only the rules, the held blanks and the taken marks move the gap, each by
// at most one column at a byte of its own.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/utf8.hpp"
#include "convert/block_convert.hpp"

// What one block hands to the next: masks of the next block's bytes.
struct Utf8BlockCarry {
    std::uint64_t second;       // the second byte of a rule begun before (byte 0)
    std::uint64_t third;        // the third byte of a rule begun before (bytes 0 and 1)
    std::uint64_t silent;       // bytes that write nothing: the rest of a held rule, a taken mark
    std::uint64_t mark_leads;   // a mark taken by the kana before begins here (bytes 0 to 2)
    std::uint64_t less;         // a column less at this byte (byte 0)
    std::uint64_t pending;      // a run of blanks is pending before this byte (bytes 0 to 2)
    std::uint64_t after_block;  // a block was converted before it (else it is the call's start)
};

// The characters of a block as its bytes and rule tables show them, each mask over the bytes
// that begin the characters (the last two masks excepted).
struct Utf8BlockChars {
    std::uint64_t rule_leads;  // a rule's source: a well-formed sequence with a replacement
    std::uint64_t more;        // a rule with a column more
    std::uint64_t less;        // a rule with a column less
    std::uint64_t less_next;   // a rule with another column less
    std::uint64_t marked;      // a kana followed by a mark it takes
    std::uint64_t blank;       // 0x20
    std::uint64_t blank_like;  // a rule whose replacement is two blanks
    std::uint64_t stop;        // a character that writes the ideographic full stop or comma
    std::uint64_t line_end;    // LF
    std::uint64_t cr_lf;       // CR followed by LF
    // Bytes one and two after a rule's first byte (the block before's too) whose candidate, the
    // rule's second or third byte, is there: not every replacement has three bytes.
    std::uint64_t written_second;
    std::uint64_t written_third;
};

// What a block writes, where its events are, and how its columns move: a mask of the bytes
// with an output column more, and one of those with one less.
struct Utf8StagedBlock {
    std::uint64_t emit, run_ends, line_ends, more, less;
};

inline unsigned staged_bytes(const Utf8StagedBlock& block) {
    return static_cast<unsigned>(__builtin_popcountll(block.emit));
}

template <typename Bits>
inline std::int64_t bytes_below(const Utf8StagedBlock& block, std::uint64_t p) {
    return static_cast<std::int64_t>(Bits::bit_count(Bits::below(block.emit, p)));
}

template <typename Bits>
inline std::int64_t column_lag_below(const Utf8StagedBlock& block, std::uint64_t p) {
    return static_cast<std::int64_t>(Bits::bit_count(Bits::below(block.more, p))) -
           static_cast<std::int64_t>(Bits::bit_count(Bits::below(block.less, p)));
}

inline std::int64_t column_lag(const Utf8StagedBlock& block) {
    return __builtin_popcountll(block.more) - __builtin_popcountll(block.less);
}

// The masks of the rules that begin in the block: what the candidates are chosen by.
struct Utf8Plan {
    Utf8StagedBlock staged;
    std::uint64_t rules;   // rule characters, at their first bytes
    std::uint64_t second;  // bytes that are their second bytes
    std::uint64_t third;   // ... third bytes
    bool may_end;          // no rule, and nothing left pending: the plain scan may take over
};

inline Utf8Plan plan_utf8_block(const Utf8BlockChars& c, Utf8BlockCarry& carry,
                                const BlockOptions& settings) {
    Utf8Plan plan;
    // A taken mark is no character of its own, and the rule of its source does not apply.
    const std::uint64_t marked = c.marked;
    const std::uint64_t taken = (marked << 3) | carry.mark_leads;
    const std::uint64_t rules = c.rule_leads & ~taken;
    const std::uint64_t second = (rules << 1) | carry.second;
    const std::uint64_t third = (rules << 2) | carry.third;

    // What is held back writes nothing: blanks, and blank-like rules with their other bytes.
    const std::uint64_t held_blanks = settings.align ? c.blank : 0;
    const std::uint64_t held_rules = settings.align ? c.blank_like & rules : 0;
    const std::uint64_t taken_bytes = taken | (marked << 4) | (marked << 5) | carry.silent;
    const std::uint64_t silent = taken_bytes | (held_rules << 1) | (held_rules << 2);
    const std::uint64_t held = held_blanks | held_rules;
    plan.staged.emit = ~(held | silent | (second & ~c.written_second) | (third & ~c.written_third));

    // A run is pending after what holds one back, and ends at the first character that neither
    // extends it nor ends the line.
    const std::uint64_t stops = settings.punct_align ? c.stop & ~taken : 0;
    const std::uint64_t holding = held_rules | stops;  // three bytes each
    const std::uint64_t pending = (held_blanks << 1) | (holding << 3) | carry.pending;
    plan.staged.run_ends = pending & ~held & ~c.line_end & ~c.cr_lf;
    plan.staged.line_ends = c.line_end;

    // The columns: a held blank and a taken mark bring one in and take none out, a held rule two.
    plan.staged.more = c.more & rules;
    const std::uint64_t less_next = (c.less_next & rules) | held_rules;
    plan.staged.less =
        (c.less & rules) | (less_next << 1) | held_rules | held_blanks | taken | carry.less;

    plan.rules = rules;
    plan.second = second;
    plan.third = third;
    carry.second = rules >> 63;
    carry.third = rules >> 62;
    carry.silent =
        (marked >> 61) | (marked >> 60) | (marked >> 59) | (held_rules >> 63) | (held_rules >> 62);
    carry.mark_leads = marked >> 61;
    carry.less = less_next >> 63;
    carry.pending = (held_blanks >> 63) | (holding >> 61);
    carry.after_block = 1;
    plan.may_end = rules == 0 && carry.pending == 0;
    return plan;
}

// The carry before a call's first block.
inline Utf8BlockCarry utf8_start_carry(bool blank_pending) {
    return {0, 0, 0, 0, 0, blank_pending ? 1u : 0u, 0};
}

// Records a block's plan in block, field by field: a copy of the whole would load what was just
// stored in pieces, which the processor cannot forward (10% of the samples with AVX-512). Gives
// whether the call may end after the block.
inline bool record_utf8_block(const Utf8Plan& plan, Utf8StagedBlock& block) {
    block.emit = plan.staged.emit;
    block.run_ends = plan.staged.run_ends;
    block.line_ends = plan.staged.line_ends;
    block.more = plan.staged.more;
    block.less = plan.staged.less;
    return plan.may_end;
}

// Ends a call of whole blocks at in, where the carry says what the next block's first bytes
// are: the character that the last block began is finished here, so the cursor stands at a
// character. candidates holds what the next block's bytes 0 and 1 write as a rule's second or
// third byte (0: nothing). Some bytes beyond in are at hand.
inline BlockCursor finish_utf8_blocks(const unsigned char* in, unsigned char* out, std::int64_t gap,
                                      const Utf8BlockCarry& carry,
                                      const unsigned char (&candidates)[2]) {
    // Before any block the call's start is a character's, and the bytes before it are not ours.
    if (carry.after_block == 0) return {in, out, gap, carry.pending != 0};
    // The bytes of the next block that the last character of this one takes: those of a
    // well-formed sequence begun at one of the last three bytes, and those of a taken mark.
    std::ptrdiff_t taken = 0;
    for (std::ptrdiff_t back = 1; back <= 3; ++back) {
        const unsigned char* p = in - back;
        if ((*p & 0xC0) == 0x80) continue;
        const Utf8Char c = read_utf8(p, in + 3);
        if (c.status == Utf8Status::valid) taken = std::max<std::ptrdiff_t>(c.length - back, 0);
        break;
    }
    if (carry.silent != 0)
        taken = std::max<std::ptrdiff_t>(taken, 64 - __builtin_clzll(carry.silent));
    const std::uint64_t rule_bytes = carry.second | carry.third;
    for (std::ptrdiff_t i = 0; i < taken; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((carry.silent & bit) != 0) continue;
        if ((rule_bytes & bit) == 0) {
            *out++ = in[i];
        } else if (candidates[i] != 0) {
            *out++ = candidates[i];
        }
    }
    gap += __builtin_popcountll(carry.less) + __builtin_popcountll(carry.mark_leads);
    return {in + taken, out, gap, carry.pending != 0};
}
