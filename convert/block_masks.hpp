// SPDX-License-Identifier: MIT
// What the block converters of every instruction set share: the work on the 64-bit masks of a
// block (character starts, what each byte writes, the run ends and line ends, and writing the
// block out with the blanks of its runs). The files of the instruction sets find the masks and
// the candidate bytes; everything after that is the same for all of them, and portable.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/block_convert.hpp"

// The bit operations the mask logic runs on, as plain builtins. An instruction set may give its
// own (convert/x86/bits.hpp): a type with the same static functions.
struct PortableBits {
    // The bits of mask below bit p (all of them for p of 64 or more).
    static std::uint64_t below(std::uint64_t mask, std::uint64_t p) {
        return p >= 64 ? mask : mask & ((std::uint64_t{1} << p) - 1);
    }
    // The index of the lowest set bit of a nonzero mask.
    static std::uint64_t lowest_bit(std::uint64_t mask) {
        return static_cast<std::uint64_t>(__builtin_ctzll(mask));
    }
    // The index of the highest set bit of mask, 64 or more for none.
    static std::uint64_t highest_bit(std::uint64_t mask) {
        return mask == 0 ? 64 : 63 - static_cast<std::uint64_t>(__builtin_clzll(mask));
    }
    // The set bits of mask.
    static std::uint64_t bit_count(std::uint64_t mask) {
        return static_cast<std::uint64_t>(__builtin_popcountll(mask));
    }
    // when_set where flag is nonzero, otherwise otherwise.
    static std::int64_t choose(std::uint64_t flag, std::int64_t when_set, std::int64_t otherwise) {
        return flag != 0 ? when_set : otherwise;
    }
};

// The lead bytes that begin a character, given the lead bytes of a block that begins with a
// character: in a run of lead bytes every other one begins a character, counting from the
// run's first, which always does. Adding the run starts at even bits carries through each
// such run, which tells the runs that start at even bits from those that start at odd ones.
inline std::uint64_t leads_beginning_characters(std::uint64_t lead) {
    constexpr std::uint64_t even = 0x5555555555555555ULL;
    std::uint64_t run_starts = lead & ~(lead << 1);
    std::uint64_t runs_from_even = ((lead + (run_starts & even)) ^ lead) & lead;
    std::uint64_t runs_from_odd = lead & ~runs_from_even;
    return (runs_from_even & even) | (runs_from_odd & ~even);
}

// What one block hands to the next, each in bit 0.
struct BlockCarry {
    std::uint64_t trail;       // byte 0 is the second byte of a character begun before it
    std::uint64_t rule_trail;  // ... of a character with a rule, which wrote it already
    std::uint64_t mark;        // byte 0 is a mark taken by the kana before it
    std::uint64_t holds_run;   // byte 0 ends a character that holds back a run of blanks
    std::uint64_t pending;     // a run of blanks is pending before byte 0
};

// Where the characters of a block begin.
struct CharStarts {
    std::uint64_t leads;   // lead bytes that begin a double-byte character
    std::uint64_t starts;  // every byte that begins a character
};

inline CharStarts char_starts(std::uint64_t lead_class, const BlockCarry& carry) {
    std::uint64_t leads = leads_beginning_characters(lead_class & ~carry.trail);
    return {leads, ~((leads << 1) | carry.trail)};
}

// The characters of a block, each mask over the bytes that begin them (but for the last two).
struct BlockChars {
    std::uint64_t leads;       // double-byte characters
    std::uint64_t starts;      // all characters
    std::uint64_t rules;       // characters with a rule, written as their candidates
    std::uint64_t pair_rules;  // the double-byte ones among them
    std::uint64_t marked;      // kana that take the mark after them
    std::uint64_t two;         // characters that write two bytes
    std::uint64_t blank;       // 0x20
    std::uint64_t blank_like;  // rules whose replacement is two blanks
    std::uint64_t stop;        // characters that write the ideographic full stop or comma
    std::uint64_t line_end;    // LF at any byte: only those that begin a character end a line
    std::uint64_t cr_lf;       // CR followed by LF at any byte, looked at where a run is pending
};

// What a block writes and where its events are.
struct BlockPlan {
    std::uint64_t emit_one;   // bytes that write their first candidate
    std::uint64_t emit_two;   // bytes that write their second candidate too
    std::uint64_t run_ends;   // characters that end a run of blanks
    std::uint64_t line_ends;  // LF that ends a line
    bool plain;               // no character has a rule
};

inline BlockPlan plan_block(const BlockChars& c, BlockCarry& carry, const BlockOptions& settings) {
    BlockPlan plan;
    const std::uint64_t held = settings.align ? c.blank | c.blank_like : 0;  // extend a run
    const std::uint64_t holding = held | (settings.punct_align ? c.stop : 0);
    const std::uint64_t taken_marks = (c.marked << 1) | carry.mark;
    const std::uint64_t rule_trails = (c.pair_rules << 1) | carry.rule_trail;
    plan.emit_one = ~(held | taken_marks | rule_trails);
    plan.emit_two = c.two & plan.emit_one;

    // A run is pending before a character when the one before it holds back a run; it ends at
    // the first character that neither extends it nor ends the line.
    const std::uint64_t holding_pairs = holding & c.leads;
    const std::uint64_t ends_holding =
        (holding & ~c.leads) | (holding_pairs << 1) | carry.holds_run;
    const std::uint64_t pending = ((ends_holding << 1) | carry.pending) & c.starts;
    const std::uint64_t line_ends = c.line_end & c.starts;
    const std::uint64_t run_ends = pending & ~held & ~line_ends & ~c.cr_lf & ~taken_marks;
    plan.run_ends = run_ends;
    plan.line_ends = line_ends;
    plan.plain = c.rules == 0;

    carry.trail = c.leads >> 63;
    carry.rule_trail = c.pair_rules >> 63;
    carry.mark = c.marked >> 63;
    carry.holds_run = holding_pairs >> 63;
    carry.pending = ends_holding >> 63;
    return plan;
}

// Output bytes the candidates of the bytes below p write.
template <typename Bits>
inline unsigned emitted_below(std::uint64_t emit_one, std::uint64_t emit_two, std::uint64_t p) {
    return static_cast<unsigned>(__builtin_popcountll(Bits::below(emit_one, p)) +
                                 __builtin_popcountll(Bits::below(emit_two, p)));
}

// Blanks a run end writes at most in a block; more leave the run to the stream converter.
inline constexpr std::int64_t block_blanks = 64;

// Output bytes minus input bytes of the block below p.
template <typename Bits>
inline std::int64_t lag_below(std::uint64_t emit_one, std::uint64_t emit_two, std::uint64_t p) {
    return static_cast<std::int64_t>(emitted_below<Bits>(emit_one, emit_two, p)) -
           static_cast<std::int64_t>(p);
}

// A converted block whose output waits in a staging area: what its bytes write and where its
// events are.
struct StagedBlock {
    std::uint64_t emit_one, emit_two, run_ends, line_ends;
};

// Output bytes of a staged block.
inline unsigned staged_bytes(const StagedBlock& block) {
    return static_cast<unsigned>(__builtin_popcountll(block.emit_one) +
                                 __builtin_popcountll(block.emit_two));
}

// What write_block asks of a staged block, for the blocks of Shift-JIS text, where a column is
// a byte: output bytes below p, and output columns minus input columns below p (the lag).
template <typename Bits>
inline std::int64_t bytes_below(const StagedBlock& block, std::uint64_t p) {
    return emitted_below<Bits>(block.emit_one, block.emit_two, p);
}
template <typename Bits>
inline std::int64_t column_lag_below(const StagedBlock& block, std::uint64_t p) {
    return lag_below<Bits>(block.emit_one, block.emit_two, p);
}
inline std::int64_t column_lag(const StagedBlock& block) {
    return static_cast<std::int64_t>(staged_bytes(block)) - 64;
}

// The level (see write_block) after the last of the line ends ended, or level when there is
// none. A conditional move, not a branch: whether a line ended before a run end cannot be
// predicted.
template <typename Bits, typename Block>
inline std::int64_t after_line_ends(std::uint64_t ended, const Block& block, std::int64_t level) {
    // The lag after the last line end is the lag before it: its LF writes itself.
    const std::int64_t reset = column_lag_below<Bits>(block, Bits::highest_bit(ended));
    return Bits::choose(ended, reset, level);
}

// Writes the output of a staged block, which stands in staged, with the blanks of its run ends,
// and moves gap to the end of the block and staged past its staged bytes. copy(to, from) writes 64
// bytes from from, blanks(to) 64 blanks; both may write up to 128 bytes beyond the output. Returns
// 64, or the byte of a run end that needs more than block_blanks blanks: the output then stands
// before that character and gap is the run's.
//
// With lag(p) = (output columns below p) - (input columns below p), the gap before the character
// at p is level - lag(p), where level starts as the gap at the block's start, becomes lag(q) at
// a line end q, and after a run end at p with n blanks is level - n. Since n = max(0, level -
// lag(p)), a run end just takes level = min(level, lag(p)), and writes the difference as blanks.
// Block gives the lag (column_lag_below and column_lag) and the output bytes below p
// (bytes_below): in Shift-JIS text columns are bytes, in UTF-8 only a rule moves them apart.
template <typename Bits, typename Block, typename Copy, typename Blanks>
[[gnu::always_inline]] inline unsigned write_block(const Block& block,
                                                   const unsigned char*& staged_ref,
                                                   unsigned char*& out_ref, std::int64_t& gap,
                                                   const Copy& copy, const Blanks& blanks) {
    // Kept in registers: the bytes written through out could alias out_ref, staged_ref and gap.
    unsigned char* out = out_ref;
    const unsigned char* const staged = staged_ref;
    std::uint64_t line_ends = block.line_ends;  // those not yet taken into account
    const unsigned char* from = staged;         // the next staged byte not yet out
    std::int64_t level = gap;
    // A line end before p sets the level from the last of them.
    const auto take_line_ends = [&](std::uint64_t p) {
        const std::uint64_t ended = Bits::below(line_ends, p);
        line_ends ^= ended;
        level = after_line_ends<Bits>(ended, block, level);
    };
    for (std::uint64_t events = block.run_ends; events != 0; events &= events - 1) {
        const std::uint64_t p = Bits::lowest_bit(events);
        take_line_ends(p);
        const std::int64_t lag = column_lag_below<Bits>(block, p);
        const unsigned char* const to = staged + bytes_below<Bits>(block, p);
        const std::int64_t lower = lag < level ? lag : level;
        const std::int64_t count = level - lower;
        // The piece before the run end, then its blanks.
        copy(out, from);
        if (to - from > 64) copy(out + 64, from + 64);
        out += to - from;
        from = to;
        if (count > block_blanks) {
            out_ref = out;
            gap = level - lag;
            return static_cast<unsigned>(p);
        }
        blanks(out);
        out += count;
        level = lower;
    }
    // The line ends after the last run end, and the lag of the whole block.
    level = after_line_ends<Bits>(line_ends, block, level);
    const unsigned char* const staged_end = staged + staged_bytes(block);
    copy(out, from);
    copy(out + 64, from + 64);
    out_ref = out + (staged_end - from);
    staged_ref = staged_end;
    gap = level - column_lag(block);
    return 64;
}

// How convert_block_groups writes a group's blocks out unless an instruction set gives its own
// way: nothing to prepare for a group, and write_block for each block.
struct NoPreparation {
    template <typename Block>
    void operator()(const Block*, unsigned) const {}
};
template <typename Bits>
struct LoopWrite {
    template <typename Block, typename Copy, typename Blanks>
    [[gnu::always_inline]] unsigned operator()(const Block* blocks, unsigned b,
                                               const unsigned char*& staged, unsigned char*& out,
                                               std::int64_t& gap, const Copy& copy,
                                               const Blanks& blanks) const {
        return write_block<Bits>(blocks[b], staged, out, gap, copy, blanks);
    }
};

// Whether a block may be the last before the plain scan takes over: it has no rules and
// leaves no run pending and no character unfinished.
inline bool may_end_blocks(const BlockPlan& plan, const BlockCarry& carry) {
    return plan.plain && carry.pending == 0 && carry.trail == 0;
}

// Ends a call of whole blocks at in, where the carry says what byte 0 of the next block is:
// a second byte or a taken mark is finished here, so the cursor stands at a character.
inline BlockCursor finish_blocks(const unsigned char* in, unsigned char* out, std::int64_t gap,
                                 const BlockCarry& carry) {
    if (carry.trail != 0) {
        bool wrote = carry.rule_trail == 0;
        if (wrote) *out++ = *in;
        return {in + 1, out, gap + (wrote ? 0 : 1), carry.holds_run != 0};
    }
    if (carry.mark != 0) return {in + 1, out, gap + 1, false};
    return {in, out, gap, carry.pending != 0};
}

// A group of blocks once converted.
template <typename Carry = BlockCarry>
struct BlockGroup {
    const unsigned char* in;  // the input after it
    Carry carry;              // what its last block hands to the next
    unsigned count;           // its blocks
    bool may_end;             // the last may end the call
};

// Converts whole blocks from cursor on, a group at a time, and writes each group out when it is
// converted, so that converting runs without a branch it cannot predict. fill(in, carry,
// staged, blocks) converts up to block_group blocks from in while the encoding's block window
// is at hand and in is before the stop, stages their output in staged one after the other and
// records them in blocks (of type Block, see write_block); it stops after a block that may end
// the call. finish(in, out, gap, carry) ends the call at in with what the last block's carry
// says of the bytes there, and carry starts as the carry before cursor. copy and blanks are as
// for write_block. Once a group is converted, prepare(blocks, count) may look at its blocks, and
// write(blocks, b, staged, out, gap, copy, blanks) writes block b as write_block does; neither
// is called when nothing holds back blanks, no block has a run end, and the blocks are
// staged right in the output. The plain scan takes over after settings.plain_blocks blocks in a
// row that needed no work.
template <typename Bits, typename Block, typename Carry, typename Fill, typename Finish,
          typename Copy, typename Blanks, typename Prepare = NoPreparation,
          typename Write = LoopWrite<Bits>>
[[gnu::always_inline]] inline BlockResult convert_block_groups(
    BlockCursor cursor, Carry carry, const unsigned char* out_limit, const BlockOptions& settings,
    const Fill& fill, const Finish& finish, const Copy& copy, const Blanks& blanks,
    const Prepare& prepare = Prepare{}, const Write& write = Write{}) {
    const unsigned plain_blocks = settings.plain_blocks;
    const unsigned char* in = cursor.in;
    unsigned char* out = cursor.out;
    std::int64_t gap = cursor.gap;
    alignas(64) unsigned char staged[block_group * 128 + 256];
    Block blocks[block_group];
    unsigned plain_run = 0;  // blocks in a row, to the last, that needed no work
    const bool in_place = !settings.align && !settings.punct_align && !cursor.blank_pending;
    for (;;) {
        if (out > out_limit) return {finish(in, out, gap, carry), BlockEnd::output};
        const unsigned char* const group_in = in;
        const BlockGroup<Carry> group = fill(in, carry, in_place ? out : staged, blocks);
        if (group.count == 0) break;
        in = group.in;
        carry = group.carry;

        unsigned char* block_out = out;  // where the last block's output begins
        if (in_place) {
            // Only the columns move on: to the last line end, then past it.
            for (unsigned b = 0; b < group.count; ++b) {
                const Block& block = blocks[b];
                gap = after_line_ends<Bits>(block.line_ends, block, gap) - column_lag(block);
                block_out = out;
                out += staged_bytes(block);
            }
        } else {
            const unsigned char* from = staged;
            prepare(static_cast<const Block*>(blocks), group.count);
            for (unsigned b = 0; b < group.count; ++b) {
                block_out = out;
                const unsigned stopped = write(blocks, b, from, out, gap, copy, blanks);
                if (stopped < 64)
                    return {{group_in + 64 * b + stopped, out, gap, true}, BlockEnd::long_run};
            }
        }
        // A block needed no work when it had no rules, wrote exactly its input and leaves the
        // columns agreeing. A group ends after such a block, so the one before it needed
        // work unless it was the group's only block.
        if (group.may_end && out - block_out == 64 && gap == 0) {
            plain_run = group.count == 1 ? plain_run + 1 : 1;
            if (plain_run >= plain_blocks) return {finish(in, out, gap, carry), BlockEnd::plain};
        } else {
            plain_run = 0;
        }
    }
    return {finish(in, out, gap, carry), BlockEnd::input};
}

// convert_block_groups for the blocks of Shift-JIS text.
template <typename Bits, typename Fill, typename Copy, typename Blanks,
          typename Prepare = NoPreparation, typename Write = LoopWrite<Bits>>
[[gnu::always_inline]] inline BlockResult convert_groups(
    BlockCursor cursor, const unsigned char* out_limit, const BlockOptions& settings,
    const Fill& fill, const Copy& copy, const Blanks& blanks, const Prepare& prepare = Prepare{},
    const Write& write = Write{}) {
    const BlockCarry carry{0, 0, 0, 0, cursor.blank_pending ? 1u : 0u};
    return convert_block_groups<Bits, StagedBlock>(cursor, carry, out_limit, settings, fill,
                                                   finish_blocks, copy, blanks, prepare, write);
}
