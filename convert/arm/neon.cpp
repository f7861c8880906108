// SPDX-License-Identifier: MIT
// NEON: the plain scans of Shift-JIS and UTF-8 text, a block of 16 bytes (one register) at a
// time. Every aarch64 processor has NEON, so they need no target attributes and no question.
#include <arm_neon.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "convert/arm/instruction_sets.hpp"
#include "convert/converter.hpp"

namespace {

// --- Masks of a block -----------------------------------------------------------------------
// NEON has no instruction that gathers one bit of each byte; narrowing a comparison by a shift
// of four gathers four bits of each byte (all four set or none) in one instruction. So the
// masks of a block are 64 bits wide, bits 4i to 4i + 3 for byte i, and every shift by a byte
// is a shift by four.

constexpr unsigned byte_bits = 4;
constexpr unsigned block = 16;
constexpr std::uint64_t low_bits = 0x1111111111111111ULL;    // the lowest bit of each byte
constexpr std::uint64_t even_bytes = 0x0F0F0F0F0F0F0F0FULL;  // bytes 0, 2, ..., 14

inline std::uint64_t mask_of(uint8x16_t bytes) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(bytes), 4)), 0);
}

// The byte of the lowest byte set in a nonzero mask.
inline unsigned first_byte(std::uint64_t mask) {
    return static_cast<unsigned>(__builtin_ctzll(mask)) / byte_bits;
}

// The byte of the highest byte set in a nonzero mask.
inline unsigned last_byte_of(std::uint64_t mask) {
    return (63 - static_cast<unsigned>(__builtin_clzll(mask))) / byte_bits;
}

// The first byte of the lowest byte set in mask; block for none.
inline unsigned first_or_none(std::uint64_t mask) {
    return mask != 0 ? first_byte(mask) : block;
}

inline uint8x16_t in_range(uint8x16_t x, unsigned char low, unsigned char high) {
    return vcleq_u8(vsubq_u8(x, vdupq_n_u8(low)),
                    vdupq_n_u8(static_cast<unsigned char>(high - low)));
}

// The first blank of the run of blanks that contains the blank at byte end.
inline unsigned run_start(std::uint64_t blanks, unsigned end) {
    std::uint64_t run_starts = blanks & ~(blanks << byte_bits) & (~0ULL >> (60 - byte_bits * end));
    return last_byte_of(run_starts);
}

// --- The plain scan of Shift-JIS text -------------------------------------------------------

// The lead bytes that begin a character, given the lead bytes of a block that begins with one:
// in a run of lead bytes every other one does, counting from the run's first. Adding one at
// the start of each run that starts at an even byte carries through that run alone.
inline std::uint64_t leads_beginning_characters(std::uint64_t lead) {
    std::uint64_t even_starts = lead & ~(lead << byte_bits) & even_bytes & low_bits;
    std::uint64_t runs_from_even = ((lead + even_starts) ^ lead) & lead;
    std::uint64_t runs_from_odd = lead & ~runs_from_even;
    return (runs_from_even & even_bytes) | (runs_from_odd & ~even_bytes);
}

struct ScanConstants {
    uint8x16_t trails_a, trails_b;  // bitmaps of second bytes
    uint8x16_t lead_a, lead_b, blank_like_lead;
    unsigned char rule_low, rule_high;
};

// The block's bytes that need attention by themselves: one-byte characters with a rule, and
// the bytes that would be leads of double-byte characters with a rule.
inline uint8x16_t attention(const ScanConstants& k, uint8x16_t bytes, uint8x16_t next) {
    // Second bytes 0x40 to 0xBF index the bitmaps (byte (t - 0x40) / 8, bit (t - 0x40) % 8);
    // outside that range the index is 16 or more, for which the table lookup gives 0.
    const uint8x16_t offset = vsubq_u8(next, vdupq_n_u8(scan_trail_low));
    const uint8x16_t index = vshrq_n_u8(offset, 3);
    const uint8x16_t bit =
        vshlq_u8(vdupq_n_u8(1), vreinterpretq_s8_u8(vandq_u8(offset, vdupq_n_u8(7))));
    const uint8x16_t row =
        vorrq_u8(vandq_u8(vceqq_u8(bytes, k.lead_a), vqtbl1q_u8(k.trails_a, index)),
                 vandq_u8(vceqq_u8(bytes, k.lead_b), vqtbl1q_u8(k.trails_b, index)));
    return vorrq_u8(vtstq_u8(row, bit), in_range(bytes, k.rule_low, k.rule_high));
}

template <bool columns_agree>
ScanStop scan_blocks(const PlainScan& scan, const unsigned char* in, const unsigned char* in_end,
                     unsigned char* out, const unsigned char* out_limit, bool align, bool punct) {
    // A run of blanks started behind a full stop or comma while the columns agree writes no
    // blanks when it ends, and goes on or is dropped exactly as one that starts later: the
    // full stop and comma are plain then.
    const bool stops = punct && !columns_agree;
    ScanConstants k;
    k.trails_a = vld1q_u8(scan.trails[stops][0]);
    k.trails_b = vld1q_u8(scan.trails[stops][1]);
    k.lead_a = vdupq_n_u8(scan.leads[0]);
    k.lead_b = vdupq_n_u8(scan.leads[1]);
    k.blank_like_lead = vdupq_n_u8(scan.blank_like_lead);
    k.rule_low = scan.rule_low;
    k.rule_high = scan.rule_high;
    const uint8x16_t blank = vdupq_n_u8(' ');
    const uint8x16_t lf = vdupq_n_u8('\n');
    const uint8x16_t cr = vdupq_n_u8('\r');

    while (in_end - in >= scan_window && out <= out_limit) {
        const uint8x16_t bytes = vld1q_u8(in);
        const uint8x16_t next = vld1q_u8(in + 1);
        // The block goes out whole; only the bytes up to the first stop count.
        vst1q_u8(out, bytes);

        const uint8x16_t lead = vorrq_u8(in_range(bytes, 0x81, 0x9F), in_range(bytes, 0xE0, 0xFC));
        const std::uint64_t lead_starts = leads_beginning_characters(mask_of(lead));
        const std::uint64_t starts = ~(lead_starts << byte_bits);
        const uint8x16_t is_blank = vceqq_u8(bytes, blank);
        const uint8x16_t line_end = vceqq_u8(bytes, lf);
        uint8x16_t work = attention(k, bytes, next);
        if (!columns_agree) work = vorrq_u8(work, align ? vorrq_u8(line_end, is_blank) : line_end);
        std::uint64_t stop = mask_of(work) & starts;
        // The characters of this block end at limit: a character that begins at byte 15 ends
        // in the next block, and so may a run of blanks.
        unsigned limit = block - static_cast<unsigned>(lead_starts >> 63);
        if (columns_agree && align) {
            const std::uint64_t blanks = mask_of(is_blank) & starts;
            if (blanks != 0) {
                // The first run of blanks that a plain copy must not take because it reaches a
                // line end, a CR or a blank-like character (the converter decides those). A
                // blank before one ends its run, and next holds the byte behind the block too.
                const uint8x16_t behind_stops =
                    vorrq_u8(vorrq_u8(vceqq_u8(next, lf), vceqq_u8(next, cr)),
                             vceqq_u8(next, k.blank_like_lead));
                const std::uint64_t unsafe = mask_of(vandq_u8(is_blank, behind_stops)) & blanks;
                if (unsafe != 0)
                    stop |= 0xFULL << (byte_bits * run_start(blanks, first_byte(unsafe)));
                // A run of blanks that goes on past the block is left to the next block, or to
                // the converter when it fills this one.
                if ((blanks >> 63) != 0 && in[block] == ' ') {
                    limit = run_start(blanks, block - 1);
                    if (limit == 0) stop |= 0xF;
                }
            }
        }

        const unsigned first_stop = first_or_none(stop);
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

// --- The plain scan of UTF-8 text -----------------------------------------------------------

// The longest run of blanks the plain scan copies itself; the output has room for it.
constexpr std::ptrdiff_t long_run = 1024;
static_assert(long_run + block <= static_cast<std::ptrdiff_t>(converter_output_slack));

// The first blank of the first run of blanks whose byte behind it, in the block, is in breaks
// (a line end or a character that may extend the run); block when there is none.
inline unsigned first_held_blank(std::uint64_t blanks, std::uint64_t breaks) {
    const std::uint64_t starts = blanks & ~(blanks << byte_bits);
    // Adding one at each run's first byte carries it to the byte behind the run.
    const std::uint64_t behind = (blanks + (starts & low_bits)) & ~blanks & breaks;
    if (behind == 0) return block;
    return last_byte_of(starts & ((std::uint64_t{1} << __builtin_ctzll(behind)) - 1));
}

// Whether the bytes at p, the byte behind a run of blanks, keep the run from coming out as
// it went in: a line end, or what may be the full-width space. p has two bytes after it.
inline bool holds_run(const unsigned char* p) {
    return *p == '\n' || *p == '\r' || (p[0] == 0xE3 && p[1] == 0x80);
}

// Copies the stretch at in that needs no work, 16 bytes at a time, and stops at the first byte
// that does, when fewer than utf8_scan_window bytes are left, or once the output has passed
// out_limit. Needing work: the first byte of a character that has a rule (the quotation marks
// U+2018, U+2019, U+201C, U+201D, the full-width space U+3000, U+FF00 to U+FFFF), of the full
// stop or comma while re-spacing behind them, and, while aligning, a blank. While the columns
// agree, a line end is plain too, and so is a run of blanks followed on its line by anything
// but a full-width space: it comes out as it went in. Requires Utf8Rules::scan_fits.
ScanStop scan_utf8(const unsigned char* in, const unsigned char* in_end, unsigned char* out,
                   const unsigned char* out_limit, const ScanOptions& options) {
    const bool agree = options.columns_agree;
    const uint8x16_t blank = vdupq_n_u8(' ');
    const uint8x16_t lf = vdupq_n_u8('\n');
    const uint8x16_t cr = vdupq_n_u8('\r');
    const uint8x16_t e2 = vdupq_n_u8(0xE2);
    const uint8x16_t e3 = vdupq_n_u8(0xE3);
    const uint8x16_t ef = vdupq_n_u8(0xEF);
    const uint8x16_t x80 = vdupq_n_u8(0x80);
    const uint8x16_t xbc = vdupq_n_u8(0xBC);
    const uint8x16_t quote_bits = vdupq_n_u8(0xFA);
    const uint8x16_t quotes = vdupq_n_u8(0x98);  // 98 99 9C 9D under FA
    // U+3000, and U+3001 and U+3002 while re-spacing behind them.
    const uint8x16_t space_last = vdupq_n_u8(options.punct ? 0x82 : 0x80);
    const unsigned char* p = in;
    while (in_end - p >= utf8_scan_window && out <= out_limit) {
        const uint8x16_t v = vld1q_u8(p);
        const uint8x16_t second = vld1q_u8(p + 1);
        const uint8x16_t third = vld1q_u8(p + 2);
        const uint8x16_t second_80 = vceqq_u8(second, x80);
        const uint8x16_t quote = vandq_u8(vandq_u8(vceqq_u8(v, e2), second_80),
                                          vceqq_u8(vandq_u8(third, quote_bits), quotes));
        const uint8x16_t space =
            vandq_u8(vandq_u8(vceqq_u8(v, e3), second_80), vcleq_u8(third, space_last));
        const uint8x16_t full_width = vandq_u8(vceqq_u8(v, ef), vcgeq_u8(second, xbc));
        const uint8x16_t rules = vorrq_u8(vorrq_u8(quote, space), full_width);
        const uint8x16_t line_end = vorrq_u8(vceqq_u8(v, lf), vceqq_u8(v, cr));
        vst1q_u8(out, v);

        unsigned stop = first_or_none(mask_of(rules));
        const std::uint64_t blanks = options.align ? mask_of(vceqq_u8(v, blank)) : 0;
        if (!agree) {
            stop = std::min(stop, first_or_none(mask_of(line_end) | blanks));
        } else if (blanks != 0) {
            const unsigned held = first_held_blank(blanks, mask_of(vorrq_u8(line_end, space)));
            // The first blank of the run that reaches the end of the block.
            const unsigned reaching = (blanks >> 63) != 0 ? run_start(blanks, block - 1) : block;
            if (p[block] != ' ') {
                // That run ends at the byte behind the block.
                stop = std::min({stop, held, holds_run(p + block) ? reaching : block});
            } else {
                if (reaching < stop && reaching < held) {
                    if (reaching > 0) {
                        // A run that goes on behind the block is looked at from its start.
                        p += reaching;
                        out += reaching;
                        continue;
                    }
                    // One that fills the block is followed to its end.
                    std::ptrdiff_t run = block;
                    while (run < long_run && p + run < in_end && p[run] == ' ') ++run;
                    const unsigned char* behind = p + run;
                    if (run < long_run && in_end - behind >= 3 && !holds_run(behind)) {
                        std::memset(out, ' ', static_cast<std::size_t>(run));
                        p = behind;
                        out += run;
                        continue;
                    }
                }
                stop = std::min({stop, held, reaching});
            }
        }
        if (stop < block) {
            p += stop;
            out += stop;
            break;
        }
        p += block;
        out += block;
    }
    return {p, out};
}

}  // namespace

ScanStop shift_jis_scan_neon(const PlainScan& scan, const unsigned char* in,
                             const unsigned char* in_end, unsigned char* out,
                             const unsigned char* out_limit, const ScanOptions& options) {
    if (options.columns_agree)
        return scan_blocks<true>(scan, in, in_end, out, out_limit, options.align, options.punct);
    return scan_blocks<false>(scan, in, in_end, out, out_limit, options.align, options.punct);
}

ScanStop utf8_scan_neon(const Utf8Rules&, const unsigned char* in, const unsigned char* in_end,
                        unsigned char* out, const unsigned char* out_limit,
                        const ScanOptions& options) {
    return scan_utf8(in, in_end, out, out_limit, options);
}
