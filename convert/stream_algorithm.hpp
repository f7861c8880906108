// SPDX-License-Identifier: MIT
// The stream algorithm, written once over an encoding: the column rule, runs of blanks, the kana
// lookahead, CR LF, the full stop and comma of -p, and the handing of dense and plain text to the
// block converter and the plain scan. Only converter.cpp includes it, once for each encoding.
//
// An encoding is a type E with:
//   E::Tables, E::tables(conversion tables), E::stream(tables)  its tables and their StreamTable
//   E::lead_before_switch  whether a lead byte is tested for before the other kinds (where it
//                   begins most characters of dense text, a branch that is mostly taken costs
//                   less than a jump through the table of kinds)
//   E::margin       bytes at hand from a character's start with which read and mark_at never
//                   need bytes beyond them, nor copying a character of four bytes
//   E::mark_length, E::mark_width  bytes and columns of the half-width voiced and semi-voiced marks
//   E::read<near_end>(tables, b, p, end, final)  the character at p whose first byte, b, is a lead
//   E::mark_at<near_end>(tables, q, end, final)  the mark that the character at q is
//   E::scan_window, E::scan_tables, E::scan_fits, E::plain_scan(path)   its plain scan
//   E::has_block_converter and, when it has one, E::block_window, E::block_tables,
//   E::blocks_fit, E::block_converter(path)
// With near_end false, at least margin bytes are at hand at p (or q's character) and nothing is
// checked against end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "convert/char_action.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/converter.hpp"
#include "convert/converter_parts.hpp"
#include "convert/path_parts.hpp"

namespace stream_algorithm {

// Characters are converted in batches of at most this many input bytes between checks of
// the output room: none writes more than 4 bytes per input byte outside a run of blanks.
inline constexpr std::ptrdiff_t batch_bytes = 512;
static_assert(4 * batch_bytes + 64 <= static_cast<std::ptrdiff_t>(converter_output_slack));
static_assert(block_output_reach <= converter_output_slack);

// The plain scan is tried again right after a character that stopped it when it got at least
// sparse_distance bytes far; otherwise the text is dense with work and the scan waits for a
// stretch of text that doubles each time it finds too little, up to max_stretch.
inline constexpr std::ptrdiff_t sparse_distance = 16;
inline constexpr std::ptrdiff_t min_stretch = 64;
inline constexpr std::ptrdiff_t max_stretch = 1024;

// The block converter hands the text back to the plain scan after a block that needed no work;
// but when the scan then got less than a block far, the text is dense with work, and next time
// it waits for two such blocks in a row.
inline constexpr std::ptrdiff_t dense_scan = 64;

inline unsigned char* write_text(ConvertOutput& output, unsigned char* out,
                                 const OutputText& text) {
    if (text.length <= sizeof text.padded) {
        std::memcpy(out, text.padded, sizeof text.padded);
        return out + text.length;
    }
    return write_long(output, out, text.length, 0, text.bytes);
}

// The blanks at the start of [p, end), eight at a time.
inline std::ptrdiff_t count_blanks(const unsigned char* p, const unsigned char* end) {
    const unsigned char* from = p;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        word ^= 0x2020202020202020ULL;
        if (word != 0) return p - from + __builtin_ctzll(word) / 8;
    }
    while (p < end && *p == ' ') ++p;
    return p - from;
}

// Where the conversion stands while the bytes go by; the compiler keeps it in registers.
struct Cursor {
    const unsigned char* p;  // next input byte
    unsigned char* out;      // next output byte
    std::int64_t gap;        // in_column - out_column on the current line
};

// What follows a character.
enum class Next {
    character,  // the next character, as usual
    run,        // a run of blanks is pending from here
    hold,       // the character needs bytes beyond the chunk
};

// The settings of a call, read by every character.
template <typename E>
struct Setting {
    Converter& converter;
    const typename E::Tables& tables;
    const CharKind* kinds;
    const unsigned char* end;  // end of the bytes at hand
    bool final;                // the input ends at end
    bool align;
    bool punct;
};

// Copies the character of length bytes at p to out.
template <typename E, bool near_end>
[[gnu::always_inline]] inline void copy_char(unsigned char* out, const unsigned char* p,
                                             std::ptrdiff_t length) {
    if constexpr (!near_end && E::margin >= 4) {
        std::memcpy(out, p, 4);  // four bytes at once; the output has room for them
    } else if (length == 2) {
        std::memcpy(out, p, 2);
    } else {
        out[0] = p[0];
        for (std::ptrdiff_t i = 1; i < length; ++i) out[i] = p[i];
    }
}

// The rarer actions: a blank-like character, a text that is or may start with the full stop or
// comma, a text too long for the compact form. Kept out of line; the cursor comes and goes by
// value.
struct Stepped {
    Cursor cur;
    Next next;
};

template <typename E>
[[gnu::noinline]] Stepped act_rarely(const Setting<E>& s, Cursor cur, const CharAction& action,
                                     std::ptrdiff_t length) {
    cur.p += length;
    const RuleAction& rule = E::stream(s.tables).rules[action.code];
    cur.gap += rule.source_width;
    if (action.kind == ActionKind::blank_like && s.align) return {cur, Next::run};
    cur.out = write_text(s.converter.output, cur.out, rule.replacement);
    cur.gap -= rule.replacement.width;
    return {cur, rule.stop_or_comma && s.punct ? Next::run : Next::character};
}

// Does what action says for the character of length bytes at cur.p.
template <typename E, bool near_end>
[[gnu::always_inline]] inline Next act(const Setting<E>& s, Cursor& cur, const CharAction& action,
                                       std::ptrdiff_t length) {
    const unsigned char* const p = cur.p;
    if (action.kind == ActionKind::text) {
        std::memcpy(cur.out, action.bytes, sizeof action.bytes);
        cur.out += action.length;
        cur.gap += action.gap;
        cur.p = p + length;
        return Next::character;
    }
    if (action.kind == ActionKind::copy) {
        copy_char<E, near_end>(cur.out, p, length);
        cur.out += length;
        cur.p = p + length;
        return Next::character;
    }
    if (action.kind == ActionKind::kana) {
        // The kana case: the next character decides between the plain and the voiced forms.
        const Mark mark = E::template mark_at<near_end>(s.tables, p + length, s.end, s.final);
        if (near_end && mark == Mark::hold) return Next::hold;
        const RuleAction& rule = E::stream(s.tables).rules[action.code];
        const OutputText* form = &rule.replacement;
        std::ptrdiff_t taken = length;
        std::int64_t mark_width = 0;
        if (mark == Mark::voiced && rule.voiced.present) {
            form = &rule.voiced;
            taken += E::mark_length;
            mark_width = E::mark_width;
        } else if (mark == Mark::semi_voiced && rule.semi_voiced.present) {
            form = &rule.semi_voiced;
            taken += E::mark_length;
            mark_width = E::mark_width;
        }
        // The source's columns and the mark's, less those written.
        cur.gap += rule.source_width + mark_width - form->width;
        cur.out = write_text(s.converter.output, cur.out, *form);
        cur.p = p + taken;
        return Next::character;
    }
    if (action.kind == ActionKind::copy_stop) {
        copy_char<E, near_end>(cur.out, p, length);
        cur.out += length;
        cur.p = p + length;
        return s.punct ? Next::run : Next::character;
    }
    Stepped stepped = act_rarely(s, cur, action, length);
    cur = stepped.cur;
    return stepped.next;
}

// Converts the character at cur.p, outside a run of blanks. Unless near_end, at least
// E::margin bytes are at hand and nothing is checked against end.
template <typename E, bool near_end>
[[gnu::always_inline]] inline Next convert_char(const Setting<E>& s, Cursor& cur) {
    const unsigned char* const p = cur.p;
    const unsigned char b = *p;
    if constexpr (E::lead_before_switch) {
        if (s.kinds[b] == CharKind::lead) {
            const CharRead c = E::template read<near_end>(s.tables, b, p, s.end, s.final);
            if (near_end && c.length == 0) return Next::hold;
            return act<E, near_end>(s, cur, *c.action, c.length);
        }
    }
    switch (s.kinds[b]) {
        case CharKind::plain:
            *cur.out++ = b;
            cur.p = p + 1;
            return Next::character;
        case CharKind::newline:
            cur.gap = 0;
            *cur.out++ = b;
            cur.p = p + 1;
            return Next::character;
        case CharKind::blank:
            ++cur.gap;
            cur.p = p + 1;
            return Next::run;
        case CharKind::lead_plain:
            if (!near_end || s.end - p >= 2) {
                std::memcpy(cur.out, p, 2);
                cur.out += 2;
                cur.p = p + 2;
                return Next::character;
            }
            [[fallthrough]];
        case CharKind::lead: {
            const CharRead c = E::template read<near_end>(s.tables, b, p, s.end, s.final);
            if (near_end && c.length == 0) return Next::hold;
            return act<E, near_end>(s, cur, *c.action, c.length);
        }
        case CharKind::single:
            return act<E, near_end>(s, cur, E::stream(s.tables).single_actions[b], 1);
    }
    __builtin_unreachable();
}

// A run of blanks is pending: blanks and blank-like characters extend it, a line end drops
// it, anything else ends it with the blanks that bring the output to the input column and is
// then converted as usual. Returns character once the run is over, run when the bytes at hand
// end first, hold when the character at cur.p needs bytes beyond them to be decided.
template <typename E>
Next continue_run(const Setting<E>& s, Cursor& cur) {
    for (;;) {
        if (cur.p == s.end) return Next::run;
        const unsigned char b = *cur.p;
        if (b == ' ' && s.align) {
            std::ptrdiff_t blanks = count_blanks(cur.p, s.end);
            cur.gap += blanks;
            cur.p += blanks;
            continue;
        }
        if (b == '\n') {
            cur.gap = 0;
            *cur.out++ = b;
            ++cur.p;
            return Next::character;
        }
        const std::ptrdiff_t left = s.end - cur.p;
        if (b == '\r') {
            // A CR LF pair is the newline; a CR alone is an ordinary character.
            if (left < 2 && !s.final) return Next::hold;
            if (left >= 2 && cur.p[1] == '\n') {
                cur.gap = 0;
                std::memcpy(cur.out, "\r\n", 2);
                cur.out += 2;
                cur.p += 2;
                return Next::character;
            }
        } else if (s.align && s.kinds[b] != CharKind::plain) {
            CharRead c{&E::stream(s.tables).single_actions[b], 1};
            if (s.kinds[b] != CharKind::single) {
                c = E::template read<true>(s.tables, b, cur.p, s.end, s.final);
                if (c.length == 0) return Next::hold;
            }
            if (c.action->kind == ActionKind::blank_like) {
                cur.gap += E::stream(s.tables).rules[c.action->code].source_width;
                cur.p += c.length;
                continue;
            }
        }
        if (cur.gap > 0) {
            cur.out = write_blanks(s.converter.output, cur.out, cur.gap);
            cur.gap = 0;
        }
        return Next::character;
    }
}

// Holds the bytes [p, end) of a character that needs bytes beyond the chunk.
inline void hold_rest(Converter& c, const unsigned char* p, const unsigned char* end) {
    c.held_count = static_cast<int>(end - p);
    std::memcpy(c.held, p, static_cast<std::size_t>(c.held_count));
}

// Converts the characters of [p, end); final: the input ends at end. A character that needs
// bytes beyond end is held for the next chunk unless final.
template <typename E>
void convert_bytes(Converter& c, const unsigned char* p, const unsigned char* const end,
                   const bool final) {
    const typename E::Tables& tables = E::tables(*c.tables);
    const Setting<E> s{c,       tables,       E::stream(tables).kinds[c.align ? 1 : 0], end, final,
                       c.align, c.punct_align};
    unsigned char* const hand_at = c.output.hand_at;
    const bool scan = c.use_block_scan;
    const unsigned char* scan_from = p;  // the plain scan is tried again from here
    std::ptrdiff_t stretch = min_stretch;
    unsigned plain_blocks = 1;  // blocks in a row with no work that end a block conversion
    bool blocks_ended = false;  // the block converter just handed the text back to the scan

    Cursor cur{p, c.output.out, c.column_gap};
    bool pending = c.blank_pending;  // a run of blanks is held back

    for (;;) {
        if (pending) {
            Next next = continue_run(s, cur);
            if (next == Next::run) goto done;
            if (next == Next::hold) goto cut;
            pending = false;
        }
        if (cur.out > hand_at) cur.out = hand_over(c.output, cur.out, false);
        std::ptrdiff_t left = end - cur.p;

        // Plain text goes by blocks through the plain scan.
        if (scan && cur.p >= scan_from && left >= E::scan_window) {
            const unsigned char* from = cur.p;
            ScanStop stop = E::plain_scan(*c.path)(E::scan_tables(tables), cur.p, end, cur.out,
                                                   hand_at, {cur.gap == 0, s.align, s.punct});
            cur.p = stop.in;
            cur.out = stop.out;
            if (blocks_ended) plain_blocks = cur.p - from < dense_scan ? 2 : 1;
            blocks_ended = false;
            if (cur.p - from >= sparse_distance) {
                scan_from = cur.p + 1;
                stretch = min_stretch;
            } else {
                scan_from = cur.p + stretch;
                stretch = std::min(2 * stretch, max_stretch);
            }
            // Without a block converter to try, the characters that stopped the scan follow
            // at once while the output has room.
            if (E::has_block_converter || cur.out > hand_at) continue;
            left = end - cur.p;
        }

        // Dense text, where the plain scan stopped soon, goes by blocks through the block
        // converter until a block comes out unchanged and the plain scan may take over again.
        if constexpr (E::has_block_converter) {
            if (c.use_blocks && left >= E::block_window && (!scan || scan_from > cur.p + 1)) {
                BlockResult r = E::block_converter(*c.path)(
                    E::block_tables(tables), {cur.p, cur.out, cur.gap, false}, end, end, hand_at,
                    {s.align, s.punct, plain_blocks});
                cur.p = r.cursor.in;
                cur.out = r.cursor.out;
                cur.gap = r.cursor.gap;
                pending = r.cursor.blank_pending;
                blocks_ended = r.end == BlockEnd::plain;
                scan_from = cur.p;
                stretch = min_stretch;
                continue;
            }
        }

        // Other text character by character, in batches while there are bytes enough.
        if (left >= E::margin) {
            std::ptrdiff_t batch = std::min(left - (E::margin - 1), batch_bytes);
            if (scan && scan_from > cur.p) batch = std::min(batch, scan_from - cur.p);
            const unsigned char* const batch_end = cur.p + batch;
            while (cur.p < batch_end) {
                if (convert_char<E, false>(s, cur) == Next::run) {
                    pending = true;
                    break;
                }
            }
            continue;
        }

        // The last bytes at hand.
        if (left == 0) goto done;
        Next next = convert_char<E, true>(s, cur);
        if (next == Next::hold) goto cut;
        pending = next == Next::run;
    }

cut:
    // The character at cur.p needs bytes beyond this chunk.
    hold_rest(c, cur.p, end);

done:
    c.output.out = cur.out;
    c.column_gap = cur.gap;
    c.blank_pending = pending;
}

}  // namespace stream_algorithm
