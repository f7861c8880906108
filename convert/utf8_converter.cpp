// SPDX-License-Identifier: MIT
#include "convert/utf8_converter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/converter_parts.hpp"
#include "convert/path_parts.hpp"
#include "convert/unicode_tables.hpp"
#include "convert/utf8_rules.hpp"

// Columns: a character without a rule takes as many columns in the output as in the input,
// whatever its width, so only the rule texts move the gap between the two counters; their
// widths come from the width table through utf8_rules.

namespace {

unsigned char* write_text(unsigned char* out, const Utf8Text& text) {
    std::memcpy(out, text.bytes, sizeof text.bytes);
    return out + text.length;
}

struct Cursor {
    const unsigned char* p;  // next input byte
    unsigned char* out;      // next output byte
    std::int64_t gap;        // in_column - out_column on the current line
};

enum class Next {
    character,  // the next character, as usual
    run,        // a run of blanks is pending from here
    hold,       // the character at p needs bytes beyond the chunk
};

struct Setting {
    Utf8Converter& converter;
    const unsigned char* end;  // end of the bytes at hand
    bool final;                // the input ends at end
    bool align;
    bool punct;
};

// The bytes [p, end) are fewer than the three of a half-width mark and begin one.
bool may_be_mark(const unsigned char* p, const unsigned char* end) {
    static constexpr unsigned char mark[2] = {0xEF, 0xBE};
    std::ptrdiff_t n = end - p;
    return n < 3 && std::memcmp(p, mark, static_cast<std::size_t>(n)) == 0;
}

// The half-width voiced (1) or semi-voiced (2) mark at p, or 0.
int mark_at(const unsigned char* p, const unsigned char* end) {
    if (end - p < 3 || p[0] != 0xEF || p[1] != 0xBE) return 0;
    if (p[2] == 0x9E) return 1;
    if (p[2] == 0x9F) return 2;
    return 0;
}

// The kana case: the character after the kana decides between its forms.
Next convert_kana(const Setting& s, Cursor& cur, const Utf8Rule& rule, int length) {
    const unsigned char* next = cur.p + length;
    if (!s.final && may_be_mark(next, s.end)) return Next::hold;
    const Utf8Text* form = &rule.replacement;
    int taken = length;
    int mark_width = 0;
    int mark = mark_at(next, s.end);
    if (mark == 1 && rule.voiced.present) {
        form = &rule.voiced;
    } else if (mark == 2 && rule.semi_voiced.present) {
        form = &rule.semi_voiced;
    } else {
        mark = 0;
    }
    if (mark != 0) {
        taken += 3;
        mark_width = code_point_width(halfwidth_voiced_mark);
    }
    cur.gap += rule.source_width + mark_width - form->width;
    cur.out = write_text(cur.out, *form);
    cur.p += taken;
    return Next::character;
}

// Converts the character at cur.p outside a run of blanks.
[[gnu::always_inline]] inline Next convert_char(const Setting& s, Cursor& cur) {
    const unsigned char* const p = cur.p;
    const unsigned char b = *p;
    if (b < 0x80) {
        if (b == ' ' && s.align) {
            ++cur.gap;
            cur.p = p + 1;
            return Next::run;
        }
        if (b == '\r') {
            // A CR LF pair is the newline; a CR alone is an ordinary character.
            if (s.end - p < 2 && !s.final) return Next::hold;
            if (s.end - p >= 2 && p[1] == '\n') {
                cur.gap = 0;
                std::memcpy(cur.out, p, 2);
                cur.out += 2;
                cur.p = p + 2;
                return Next::character;
            }
        } else if (b == '\n') {
            cur.gap = 0;
        }
        *cur.out++ = b;
        cur.p = p + 1;
        return Next::character;
    }
    Utf8Char c = read_utf8(p, s.end);
    if (c.status == Utf8Status::incomplete && !s.final) return Next::hold;
    const Utf8Rule* rule =
        c.status == Utf8Status::valid ? find_utf8_rule(s.converter.tables->utf8, c.code) : nullptr;
    if (rule == nullptr) {
        // Four bytes at once where the input has them; the output has room for them.
        std::memcpy(cur.out, p, s.end - p >= 4 ? 4 : c.length);
        cur.out += c.length;
        cur.p = p + c.length;
        bool stop = c.status == Utf8Status::valid && is_stop_or_comma_code(c.code);
        return stop && s.punct ? Next::run : Next::character;
    }
    if (rule->kana) return convert_kana(s, cur, *rule, c.length);
    cur.gap += rule->source_width;
    cur.p = p + c.length;
    if (rule->blank_like && s.align) return Next::run;
    cur.out = write_text(cur.out, rule->replacement);
    cur.gap -= rule->replacement.width;
    return rule->stop_or_comma && s.punct ? Next::run : Next::character;
}

// A run of blanks is pending: blanks and blank-like characters extend it, a line end drops it,
// anything else ends it with the blanks that bring the output to the input column.
Next continue_run(const Setting& s, Cursor& cur) {
    for (;;) {
        if (cur.p == s.end) return Next::run;
        const unsigned char b = *cur.p;
        const std::ptrdiff_t left = s.end - cur.p;
        if (b == ' ' && s.align) {
            const unsigned char* q = cur.p;
            while (q < s.end && *q == ' ') ++q;
            cur.gap += q - cur.p;
            cur.p = q;
            continue;
        }
        if (b == '\n') {
            cur.gap = 0;
            *cur.out++ = b;
            ++cur.p;
            return Next::character;
        }
        if (b == '\r') {
            if (left < 2 && !s.final) return Next::hold;
            if (left >= 2 && cur.p[1] == '\n') {
                cur.gap = 0;
                std::memcpy(cur.out, "\r\n", 2);
                cur.out += 2;
                cur.p += 2;
                return Next::character;
            }
        } else if (b >= 0x80 && s.align) {
            Utf8Char c = read_utf8(cur.p, s.end);
            if (c.status == Utf8Status::incomplete && !s.final) return Next::hold;
            const Utf8Rule* rule = c.status == Utf8Status::valid
                                       ? find_utf8_rule(s.converter.tables->utf8, c.code)
                                       : nullptr;
            if (rule != nullptr && rule->blank_like) {
                cur.gap += rule->source_width;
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

// A character and the one after it that it may look at take at most batch_margin bytes, so a
// character that starts more than that before the end is decided with the bytes at hand.
// Outside a run of blanks no character writes more bytes than it reads, so a batch of
// batch_bytes stays within the output block's working room.
constexpr std::ptrdiff_t batch_margin = 8;
constexpr std::ptrdiff_t batch_bytes = 512;
static_assert(batch_bytes + 64 <= static_cast<std::ptrdiff_t>(converter_output_slack));

constexpr std::ptrdiff_t min_stretch = 64;
constexpr std::ptrdiff_t max_stretch = 1024;

void convert_bytes(Utf8Converter& c, const unsigned char* p, const unsigned char* const end,
                   const bool final) {
    const Setting s{c, end, final, c.align, c.punct_align};
    unsigned char* const hand_at = c.output.hand_at;
    Cursor cur{p, c.output.out, c.column_gap};
    bool pending = c.blank_pending;
    // The block scan is tried again right after a character that stopped it when it got at
    // least a block far; otherwise the text is dense with work and the scan waits for a
    // stretch that doubles each time it finds too little.
    const unsigned char* scan_from = p;
    std::ptrdiff_t stretch = min_stretch;

    for (;;) {
        if (pending) {
            Next next = continue_run(s, cur);
            if (next == Next::run) goto done;
            if (next == Next::hold) goto cut;
            pending = false;
        }
        if (cur.out > hand_at) cur.out = hand_over(c.output, cur.out, false);
        if (c.use_block_scan && cur.p >= scan_from && end - cur.p >= utf8_scan_window) {
            const unsigned char* from = cur.p;
            const ScanStop stop = c.scan(c.tables->utf8, cur.p, end, cur.out, hand_at,
                                         {cur.gap == 0, s.align, s.punct});
            cur.p = stop.in;
            cur.out = stop.out;
            if (cur.p - from >= 16) {
                scan_from = cur.p + 1;
                stretch = min_stretch;
            } else {
                scan_from = cur.p + stretch;
                stretch = std::min(2 * stretch, max_stretch);
            }
            if (cur.out > hand_at) continue;
        }
        // Other text character by character, in batches while there are bytes enough that no
        // character needs more than are at hand.
        if (end - cur.p > batch_margin) {
            const unsigned char* batch_end = std::min(end - batch_margin, cur.p + batch_bytes);
            if (c.use_block_scan && scan_from > cur.p) batch_end = std::min(batch_end, scan_from);
            while (cur.p < batch_end) {
                if (convert_char(s, cur) == Next::run) {
                    pending = true;
                    break;
                }
            }
            continue;
        }
        if (cur.p == end) goto done;
        Next next = convert_char(s, cur);
        if (next == Next::hold) goto cut;
        pending = next == Next::run;
    }

cut:
    hold_rest(c, cur.p, end);

done:
    c.output.out = cur.out;
    c.column_gap = cur.gap;
    c.blank_pending = pending;
}

}  // namespace

void converter_start(Utf8Converter& c, const ConversionTables& tables,
                     const ConvertSettings& settings, std::span<unsigned char> block,
                     ConvertSink sink) {
    start_stream(c, settings, block, sink);
    c.tables = &tables;
    converter_use_simd(c, detected_simd_path());
}

void converter_use_simd(Utf8Converter& c, SimdPath path) {
    c.scan = path_parts(usable_simd_path(path)).utf8_scan;
    c.use_block_scan = c.tables->utf8.scan_fits && c.scan != nullptr;
}

void converter_feed(Utf8Converter& c, std::span<const unsigned char> chunk) {
    feed_stream(c, chunk, convert_bytes);
}

void converter_flush(Utf8Converter& c) {
    c.output.out = hand_over(c.output, c.output.out, true);
}

void converter_finish(Utf8Converter& c) {
    finish_stream(c, convert_bytes);
}
