#include "convert/converter.hpp"

#include <algorithm>
#include <cstring>

#include "convert/char_table.hpp"
#include "convert/plain_scan.hpp"
#include "driver/options.hpp"

namespace {

constexpr unsigned char voiced_mark = 0xDE;
constexpr unsigned char semi_voiced_mark = 0xDF;

// When the block kernel stopped at least this far on, it is tried again right after the
// character that stopped it; otherwise the text is dense with work and the next
// dense_stretch bytes go character by character.
constexpr std::ptrdiff_t sparse_distance = 16;
constexpr std::ptrdiff_t dense_stretch = 64;

bool is_rule_code(std::uint8_t code) { return code != no_rule && code != stop_or_comma_code; }

// Hands the sink whole blocks (all of the output when everything is set) and moves what is
// left to the start of the block. Returns the new write position.
unsigned char* hand_over(Converter& c, unsigned char* out, bool everything) {
    std::size_t used = static_cast<std::size_t>(out - c.out_begin);
    std::size_t count = everything ? used : used - used % c.block_size;
    if (count == 0) return out;
    c.sink.write(c.sink.context, c.out_begin, count);
    std::memmove(c.out_begin, c.out_begin + count, used - count);
    return c.out_begin + (used - count);
}

// Writes count copies of fill, or the bytes of text when it is not null, handing blocks over
// as they fill up; for output of any length.
unsigned char* write_long(Converter& c, unsigned char* out, std::int64_t count, unsigned char fill,
                          const unsigned char* text) {
    unsigned char* const block_end = c.out_hand_at + converter_output_slack;
    while (count > 0) {
        auto room = std::min<std::int64_t>(count, block_end - out);
        if (text != nullptr) {
            std::memcpy(out, text, static_cast<std::size_t>(room));
            text += room;
        } else {
            std::memset(out, fill, static_cast<std::size_t>(room));
        }
        out += room;
        count -= room;
        if (out > c.out_hand_at) out = hand_over(c, out, false);
    }
    return out;
}

unsigned char* write_blanks(Converter& c, unsigned char* out, std::int64_t count) {
    if (count <= 8) {
        std::memset(out, ' ', 8);
        return out + count;
    }
    return write_long(c, out, count, ' ', nullptr);
}

unsigned char* write_text(Converter& c, unsigned char* out, const OutputText& text) {
    if (text.length <= sizeof text.padded) {
        std::memcpy(out, text.padded, sizeof text.padded);
        return out + text.length;
    }
    return write_long(c, out, text.length, 0, text.bytes);
}

// Converts the characters of [p, end); final: the input ends at end. A character that needs
// bytes beyond end is held for the next chunk unless final.
void convert_bytes(Converter& c, const unsigned char* p, const unsigned char* const end,
                   const bool final) {
    const CharKind* const kinds = char_table.kinds[c.align ? 1 : 0];
    const bool align = c.align;
    const bool punct = c.punct_align;
    unsigned char* const hand_at = c.out_hand_at;
    const unsigned char* scan_from = c.use_block_scan ? p : end;  // try the kernel from here

    // The state, in locals while the bytes go by.
    unsigned char* out = c.out;        // next output byte
    std::int64_t gap = c.column_gap;   // in_column - out_column
    bool pending = c.blank_pending;    // a run of blanks is held back

    // The character at p.
    unsigned char b = 0;
    std::uint8_t code = no_rule;
    std::ptrdiff_t length = 1;

    for (;;) {
        // Characters outside a run of blanks.
        while (!pending) {
            if (out > hand_at) out = hand_over(c, out, false);
            if (p >= scan_from && end - p >= scan_window) {
                const unsigned char* from = p;
                ScanStop stop = scan_plain(p, end, out, hand_at, gap == 0, align, punct);
                p = stop.in;
                out = stop.out;
                scan_from = p - from >= sparse_distance ? p + 1 : p + dense_stretch;
                continue;
            }
            if (p == end) goto done;
            b = *p;
            switch (kinds[b]) {
                case CharKind::plain:
                    *out++ = b;
                    ++p;
                    continue;
                case CharKind::newline:
                    gap = 0;
                    *out++ = b;
                    ++p;
                    continue;
                case CharKind::blank:
                    ++gap;
                    ++p;
                    pending = true;
                    continue;
                case CharKind::lead_plain:
                    if (end - p >= 2) {
                        out[0] = b;
                        out[1] = p[1];
                        out += 2;
                        p += 2;
                        continue;
                    }
                    [[fallthrough]];
                case CharKind::lead:
                    if (end - p >= 2) {
                        code = char_table.pair_codes[char_table.lead_rows[b]][p[1]];
                        length = 2;
                    } else if (!final) {
                        goto cut;
                    } else {
                        // A lead byte that ends the input is a character by itself.
                        code = char_table.pair_codes[char_table.lead_rows[b]][0];
                        length = 1;
                    }
                    break;
                case CharKind::rule:
                    code = char_table.single_codes[b];
                    length = 1;
                    break;
            }

            // A character without a rule: copied, and a full stop or comma may start a run.
            if (!is_rule_code(code)) {
                out[0] = b;
                if (length == 2) out[1] = p[1];
                out += length;
                p += length;
                if (code == stop_or_comma_code && punct) pending = true;
                continue;
            }

            // The kana case: the next character decides between the plain and voiced forms.
            const RuleAction& action = char_table.actions[code];
            if (action.kana) {
                if (end - p <= length && !final) goto cut;
                gap += action.source_width;
                unsigned char next = end - p > length ? p[length] : 0;
                const OutputText* form = &action.replacement;
                if (next == voiced_mark && action.voiced.present) {
                    form = &action.voiced;
                } else if (next == semi_voiced_mark && action.semi_voiced.present) {
                    form = &action.semi_voiced;
                }
                if (form != &action.replacement) {
                    ++gap;  // the mark's column
                    ++length;
                }
                out = write_text(c, out, *form);
                gap -= form->width;
                p += length;
                continue;
            }

            // The rule case.
            gap += action.source_width;
            p += length;
            if (action.blank_like && align) {
                pending = true;
                continue;
            }
            out = write_text(c, out, action.replacement);
            gap -= action.replacement.width;
            if (action.stop_or_comma && punct) pending = true;
        }

        // A run of blanks is pending: blanks and blank-like characters extend it, a line end
        // drops it, anything else ends it with the blanks that bring the output to the input
        // column.
        while (pending) {
            if (p == end) goto done;
            b = *p;
            if (b == ' ' && align) {
                ++gap;
                ++p;
                continue;
            }
            if (b == '\n') {
                gap = 0;
                pending = false;
                *out++ = b;
                ++p;
                break;
            }
            if (b == '\r') {
                if (end - p < 2 && !final) goto cut;
                if (end - p >= 2 && p[1] == '\n') {
                    gap = 0;
                    pending = false;
                    out[0] = '\r';
                    out[1] = '\n';
                    out += 2;
                    p += 2;
                    break;
                }
            } else if (align && kinds[b] != CharKind::plain) {
                if (kinds[b] == CharKind::rule) {
                    code = char_table.single_codes[b];
                    length = 1;
                } else if (end - p >= 2) {
                    code = char_table.pair_codes[char_table.lead_rows[b]][p[1]];
                    length = 2;
                } else if (!final) {
                    goto cut;
                } else {
                    code = char_table.pair_codes[char_table.lead_rows[b]][0];
                    length = 1;
                }
                if (is_rule_code(code) && char_table.actions[code].blank_like) {
                    gap += char_table.actions[code].source_width;
                    p += length;
                    continue;
                }
            }
            pending = false;
            if (gap > 0) {
                out = write_blanks(c, out, gap);
                gap = 0;
            }
        }
    }

cut:
    // The character at p needs bytes beyond this chunk.
    c.held_count = static_cast<int>(end - p);
    std::memcpy(c.held, p, static_cast<std::size_t>(c.held_count));

done:
    c.out = out;
    c.column_gap = gap;
    c.blank_pending = pending;
}

// Finishes the held character with the bytes that follow it, one byte at a time: no character
// needs more than one byte beyond what is held to be decided.
std::span<const unsigned char> finish_held(Converter& c, std::span<const unsigned char> chunk) {
    while (c.held_count > 0 && !chunk.empty()) {
        unsigned char joined[3];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(joined, c.held, count);
        joined[count++] = chunk.front();
        chunk = chunk.subspan(1);
        c.held_count = 0;
        convert_bytes(c, joined, joined + count, false);
    }
    return chunk;
}

}  // namespace

void converter_start(Converter& c, std::span<unsigned char> block, ConvertSink sink) {
    c.column_gap = 0;
    c.blank_pending = false;
    c.held_count = 0;
    c.align = opt_align != 0;
    c.punct_align = opt_punct_align != 0;
    c.use_block_scan = plain_scan.usable;
    c.out_begin = block.data();
    c.out = block.data();
    c.block_size = block.size() - converter_output_slack;
    c.out_hand_at = c.out_begin + c.block_size;
    c.sink = sink;
}

void converter_feed(Converter& c, std::span<const unsigned char> chunk) {
    chunk = finish_held(c, chunk);
    if (!chunk.empty()) convert_bytes(c, chunk.data(), chunk.data() + chunk.size(), false);
}

void converter_flush(Converter& c) { c.out = hand_over(c, c.out, true); }

void converter_finish(Converter& c) {
    if (c.held_count > 0) {
        unsigned char held[2];
        std::size_t count = static_cast<std::size_t>(c.held_count);
        std::memcpy(held, c.held, count);
        c.held_count = 0;
        convert_bytes(c, held, held + count, true);
    }
    // A run still pending at the end of the input is dropped.
    c.blank_pending = false;
    c.column_gap = 0;
    converter_flush(c);
}
