// SPDX-License-Identifier: MIT
// The loops of the plain scans, shared by every instruction set (convert/x86/): from the byte
// classes that a set finds in a block, what the scan copies and where it stops. Each set hands
// in the classes of a block as bit masks and copies the block itself; the loops are inlined into
// each set's own functions, so that they are compiled for its instructions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/block_masks.hpp"
#include "convert/converter.hpp"
#include "convert/euc_jp_table.hpp"
#include "convert/plain_scan.hpp"

// --- The Shift-JIS plain scan: blocks of 64 bytes -------------------------------------------

// The byte classes of a block that the Shift-JIS scan asks an instruction set's classes of a
// block for, each a bit mask over the 64 bytes; only those that the options need are asked for.
//   lead()             lead bytes, whether or not they begin a character here
//   blanks()           0x20
//   run_stop()         LF, CR and the lead of the blank-like characters
//   line_ends(blanks)  LF, and 0x20 too when blanks
//   attention()        one-byte characters with a rule; leads of double-byte ones with a rule
//   pair_candidates()  leads of the rule leads whose second byte the bitmaps of PlainScan
//                      cover, where the instruction set leaves the bitmaps to the loop (and
//                      attention() has none of them); 0 where it looks them up itself

// The first blank of the run of blanks that contains the blank at bit end.
inline unsigned run_start(std::uint64_t blanks, unsigned end) {
    std::uint64_t run_starts = blanks & ~(blanks << 1) & (~0ULL >> (63 - end));
    return 63 - static_cast<unsigned>(__builtin_clzll(run_starts));
}

// The first blank of the first run of blanks that a plain copy must not take because it
// reaches a line end, a CR or a blank-like character (the converter decides those); 64 when
// there is none. A run that goes on past the block is judged with the next block.
inline unsigned first_unsafe_run(std::uint64_t blanks, std::uint64_t stops, unsigned char after,
                                 unsigned char blank_like_lead) {
    bool after_stops = after == '\n' || after == '\r' || after == blank_like_lead;
    std::uint64_t next_blank = (blanks >> 1) | (static_cast<std::uint64_t>(after == ' ') << 63);
    std::uint64_t next_stop = (stops >> 1) | (static_cast<std::uint64_t>(after_stops) << 63);
    std::uint64_t unsafe = blanks & ~next_blank & next_stop;
    if (unsafe == 0) return 64;
    unsigned end = static_cast<unsigned>(__builtin_ctzll(unsafe));
    return run_start(blanks, end);
}

// The first of candidates (leads of the rule leads at character starts, their second bytes
// covered by the bitmaps) whose character has a rule, as a mask; 0 when none has.
inline std::uint64_t first_pair_rule(const PlainScan& scan, bool stops, const unsigned char* block,
                                     std::uint64_t candidates) {
    while (candidates != 0) {
        const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
        const unsigned bit = block[at + 1] - scan_trail_low;
        const unsigned char* trails = scan.trails[stops][block[at] == scan.leads[1]];
        if (((trails[bit / 8] >> (bit % 8)) & 1) != 0) return std::uint64_t{1} << at;
        candidates &= candidates - 1;
    }
    return 0;
}

// The Shift-JIS plain scan (a PlainScanner) over blocks whose classes classify(at) finds, the
// bitmaps of the rules being scan.trails[punct && !columns_agree], and that copy(to, from)
// copies 64 bytes of.
template <bool columns_agree, typename Classify, typename Copy>
[[gnu::always_inline]] inline ScanStop scan_shift_jis_blocks(
    const PlainScan& scan, const unsigned char* in, const unsigned char* in_end, unsigned char* out,
    const unsigned char* out_limit, bool align, bool punct, const Classify& classify,
    const Copy& copy) {
    // A run of blanks started behind a full stop or comma while the columns agree writes no
    // blanks when it ends, and goes on or is dropped exactly as one that starts later: the
    // full stop and comma are plain then.
    const bool stops = punct && !columns_agree;
    while (in_end - in >= scan_window && out <= out_limit) {
        const auto m = classify(in);

        std::uint64_t lead_starts = leads_beginning_characters(m.lead());
        std::uint64_t starts = ~(lead_starts << 1);
        std::uint64_t stop = m.attention() & starts;
        // The characters of this block end at limit: a character that begins at byte 63 ends
        // in the next block, and so may a run of blanks.
        unsigned limit = 64 - static_cast<unsigned>(lead_starts >> 63);
        if (columns_agree) {
            if (align) {
                std::uint64_t blanks = m.blanks() & starts;
                unsigned first =
                    first_unsafe_run(blanks, m.run_stop(), in[64], scan.blank_like_lead);
                if (first < 64) stop |= 1ULL << first;
                // A run of blanks that goes on past the block is left to the next block,
                // or to the converter when it fills this one.
                if ((blanks >> 63) != 0 && in[64] == ' ') {
                    limit = run_start(blanks, 63);
                    if (limit == 0) stop |= 1;
                }
            }
        } else {
            stop |= m.line_ends(align) & starts;
        }
        // Only the candidates before the first stop found so far can stop the scan sooner.
        const std::uint64_t candidates = m.pair_candidates() & starts & ((stop & (0 - stop)) - 1);
        if (candidates != 0) stop |= first_pair_rule(scan, stops, in, candidates);

        // The block goes out whole; only the bytes up to the first stop count.
        copy(out, in);
        unsigned first_stop = stop != 0 ? static_cast<unsigned>(__builtin_ctzll(stop)) : 64;
        if (first_stop < limit || limit == 0) {
            in += first_stop;
            out += first_stop;
            break;
        }
        in += limit;
        out += limit;
    }
    return {in, out};
}

// --- The UTF-8 plain scan: blocks of 32 bytes -----------------------------------------------

// The byte classes of 32 bytes that the UTF-8 scan asks an instruction set's classes for,
// each a bit mask over the 32 bytes; only those that the options need are asked for.
//   work()        first bytes of the characters with a rule (and of the full stop and comma
//                 while re-spacing behind them)
//   blanks()      0x20
//   line_ends()   LF and CR
//   run_breaks()  LF, CR and the first bytes of the full-width space (and of the full stop and
//                 comma while re-spacing behind them)

// The longest run of blanks the plain scan copies itself; the output has room for it.
inline constexpr std::ptrdiff_t long_run = 1024;
static_assert(long_run + 64 <= static_cast<std::ptrdiff_t>(converter_output_slack));

// Bit 32 of a block's masks stands for the byte behind the block.
inline constexpr std::uint64_t behind_block = std::uint64_t{1} << 32;

// The first blank of the first run of blanks in a block whose byte behind it is in breaks
// (a line end or a character that may extend the run, bit 32 for the byte behind the block).
// blanks: the blanks of the block. 64 when there is none.
inline int first_held_blank(std::uint64_t blanks, std::uint64_t breaks) {
    const std::uint64_t starts = blanks & ~(blanks << 1);
    // Adding each run's first bit carries it to the byte behind the run.
    const std::uint64_t behind = (blanks + starts) & ~blanks & breaks;
    if (behind == 0) return 64;
    const std::uint64_t before = starts & ((std::uint64_t{1} << __builtin_ctzll(behind)) - 1);
    return 63 - __builtin_clzll(before);
}

// Whether the bytes at p, the byte behind a run of blanks, keep the UTF-8 run from coming out
// as it went in: a line end, or what may be the full-width space. p has two bytes after it.
inline bool holds_utf8_run(const unsigned char* p) {
    return *p == '\n' || *p == '\r' || (p[0] == 0xE3 && p[1] == 0x80);
}

// The same for EUC-JP, whose full-width space is 0xA1 0xA1.
inline bool holds_euc_jp_run(const unsigned char* p) {
    return *p == '\n' || *p == '\r' || (p[0] == 0xA1 && p[1] == 0xA1);
}

// Copies the stretch at in that needs no work, 32 bytes at a time, and stops at the first
// byte that does, when fewer than window bytes are left, or once the output has passed
// out_limit. Needing work: what the classes' work() marks, and, while aligning, a blank. While
// the columns agree, a line end is plain too, and so is a run of blanks followed on its line by
// anything but what holds(p) takes for a full-width space: it comes out as it went in.
// classify(at, to) finds the classes of the 32 bytes at at and copies them to to; whole() of
// the classes is the number of them that end on a character's end.
template <typename Classify, typename Holds>
[[gnu::always_inline]] inline ScanStop scan_32_byte_blocks(
    const unsigned char* in, const unsigned char* in_end, std::ptrdiff_t window, unsigned char* out,
    const unsigned char* out_limit, const ScanOptions& options, const Classify& classify,
    const Holds& holds) {
    const bool agree = options.columns_agree;
    const unsigned char* p = in;
    while (in_end - p >= window && out <= out_limit) {
        const auto m = classify(p, out);

        const std::uint64_t work = m.work();
        int stop = work != 0 ? __builtin_ctzll(work) : 64;
        const std::uint64_t blanks = options.align ? m.blanks() : 0;
        if (!agree) {
            const std::uint64_t more = m.line_ends() | blanks;
            if (more != 0) stop = std::min(stop, __builtin_ctzll(more));
        } else if (blanks != 0) {
            std::uint64_t breaks = m.run_breaks();
            if (p[32] != ' ') {
                // A run that reaches the end of the block ends at the byte behind it.
                if (holds(p + 32)) breaks |= behind_block;
                stop = std::min(stop, first_held_blank(blanks, breaks));
            } else {
                const int held = first_held_blank(blanks, breaks);
                const int cut = first_held_blank(blanks, behind_block);
                if (cut < stop && cut < held) {
                    if (cut > 0) {
                        // A run that goes on behind the block is looked at from its start.
                        p += cut;
                        out += cut;
                        continue;
                    }
                    // One that fills the block is followed to its end.
                    std::ptrdiff_t run = 32;
                    while (run < long_run && p + run < in_end && p[run] == ' ') ++run;
                    const unsigned char* behind = p + run;
                    if (run < long_run && in_end - behind >= 3 && !holds(behind)) {
                        std::memset(out, ' ', static_cast<std::size_t>(run));
                        p = behind;
                        out += run;
                        continue;
                    }
                }
                stop = std::min({stop, held, cut});
            }
        }
        const std::ptrdiff_t whole = m.whole();
        if (stop < whole) {
            p += stop;
            out += stop;
            break;
        }
        p += whole;
        out += whole;
    }
    return {p, out};
}

// The UTF-8 plain scan. Needing work: the first byte of a character that has a rule (the
// quotation marks U+2018, U+2019, U+201C, U+201D, the minus sign U+2212, the full-width space
// U+3000, U+FF00 to U+FFFF), of the full stop or comma while re-spacing behind them. Continuation
// bytes are never work, so a block may end inside a character. classify(at, to) finds the
// classes of the 32 bytes at at (work(), blanks(), line_ends(), run_breaks()) and copies them.
// Requires Utf8Rules::scan_fits.
template <typename Classify>
[[gnu::always_inline]] inline ScanStop scan_utf8_blocks(
    const unsigned char* in, const unsigned char* in_end, unsigned char* out,
    const unsigned char* out_limit, const ScanOptions& options, const Classify& classify) {
    struct Whole : decltype(classify(in, out)) {
        [[gnu::always_inline]] std::ptrdiff_t whole() const { return 32; }
    };
    const auto blocks = [&classify](const unsigned char* p, unsigned char* to)
        __attribute__((always_inline)) {
        return Whole{classify(p, to)};
    };
    return scan_32_byte_blocks(in, in_end, utf8_scan_window, out, out_limit, options, blocks,
                               holds_utf8_run);
}

// --- The EUC-JP plain scan: blocks of 32 bytes ----------------------------------------------

// The byte classes of 32 bytes that the EUC-JP scan asks an instruction set's classes for,
// each a bit mask over the 32 bytes; only those that the options need are asked for.
//   pair_bytes()   0xA1 to 0xFE
//   rule_leads()   the table's two rule leads, where the instruction set leaves their second
//                  bytes to the loop's look at the table's bitmaps; 0 where it looks them up
//   rule_hits()    the rule leads whose second byte the bitmaps mark, where the set looks them
//                  up; 0 where it leaves them to the loop
//   other_leads()  0x8E and 0x8F
//   spaces()       0xA1 followed by 0xA1
//   blanks(), line_ends()  0x20; LF and CR

// The classes of 32 bytes of EUC-JP as scan_32_byte_blocks asks for them, from the classes m
// of an instruction set. The characters of two bytes are found from the start of each run of
// bytes 0xA1 to 0xFE, two at a time (a byte that the run leaves over stands alone). Those under
// a rule lead whose second byte the table's bitmap marks need work, and so does every 0x8E (a
// half-width kana) and 0x8F (a character of three bytes), so that what follows them is never
// taken for a pair. A pair cut by the block's end is left for the next block.
template <typename Classes>
struct EucJpBlock {
    const EucJpTable& table;
    const unsigned char* p;
    bool punct;
    Classes m;
    std::uint64_t firsts;

    [[gnu::always_inline]] EucJpBlock(const EucJpTable& t, const unsigned char* at, bool re_space,
                                      const Classes& classes)
        : table(t), p(at), punct(re_space), m(classes) {
        constexpr std::uint64_t even = 0x55555555, odd = 0xAAAAAAAA;
        const std::uint64_t pair_bytes = m.pair_bytes();
        // A run that begins at an odd offset loses its bits when its first bit is added.
        const std::uint64_t starts = pair_bytes & ~(pair_bytes << 1);
        const std::uint64_t even_runs = pair_bytes & (pair_bytes + (starts & odd));
        firsts = (even_runs & even) | (pair_bytes & ~even_runs & odd);
    }

    [[gnu::always_inline]] std::uint64_t work() const {
        std::uint64_t work = m.other_leads() | (m.rule_hits() & firsts);
        // Only the rule leads before the first stop found so far can stop the scan sooner.
        std::uint64_t candidates = m.rule_leads() & firsts & ((work & (0 - work)) - 1);
        while (candidates != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(candidates));
            const unsigned bit = p[at + 1] - 0x80u;
            const unsigned char* trails = table.scan_trails[punct][p[at] == table.rule_leads[1]];
            if (bit < 128 && ((trails[bit / 8] >> (bit % 8)) & 1) != 0)
                return work | std::uint64_t{1} << at;
            candidates &= candidates - 1;
        }
        return work;
    }
    [[gnu::always_inline]] std::uint64_t blanks() const { return m.blanks(); }
    [[gnu::always_inline]] std::uint64_t line_ends() const { return m.line_ends(); }
    [[gnu::always_inline]] std::uint64_t run_breaks() const {
        return m.line_ends() | (firsts & m.spaces());
    }
    [[gnu::always_inline]] std::ptrdiff_t whole() const {
        const bool cut = (firsts >> 31 & 1) != 0 && p[32] >= 0xA1 && p[32] <= 0xFE;
        return cut ? 31 : 32;
    }
};

// The EUC-JP plain scan over blocks whose classes classify(at, to) finds (copying the 32 bytes
// at at to to). Requires EucJpTable::scan_fits.
template <typename Classify>
[[gnu::always_inline]] inline ScanStop scan_euc_jp_blocks(
    const EucJpTable& table, const unsigned char* in, const unsigned char* in_end,
    unsigned char* out, const unsigned char* out_limit, const ScanOptions& options,
    const Classify& classify) {
    const auto blocks = [&](const unsigned char* p, unsigned char* to)
        __attribute__((always_inline)) {
        return EucJpBlock<decltype(classify(p, to))>(table, p, options.punct, classify(p, to));
    };
    return scan_32_byte_blocks(in, in_end, euc_jp_scan_window, out, out_limit, options, blocks,
                               holds_euc_jp_run);
}
