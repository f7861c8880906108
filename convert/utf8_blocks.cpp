// SPDX-License-Identifier: MIT
#include "convert/utf8_blocks.hpp"

#include "convert/path_parts.hpp"

namespace {

const CharAction& action_of_code(const Utf8Table& table, char32_t c) {
    return table.actions[table.action_codes[table.block_row[c >> 8]][c & 0xFF]];
}

// Every code point that the lookup does not just copy, to f(code point, its action); false as
// soon as f gives false.
template <typename F>
bool each_action(const Utf8Table& table, const F& f) {
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (table.block_row[c >> 8] == 0) {
            c |= 0xFF;
            continue;
        }
        const CharAction& action = action_of_code(table, c);
        if (action.kind != ActionKind::copy && !f(c, action)) return false;
    }
    return true;
}

// The row of the sources of three bytes that begin as c's, added when there is none and room;
// -1 otherwise.
int row_of(Utf8BlockTables& t, char32_t c) {
    if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) return -1;
    unsigned char bytes[4];
    write_utf8(c, bytes);
    for (int r = 0; r < t.rows; ++r)
        if (t.row_first[r] == bytes[0] && t.row_second[r] == bytes[1]) return r;
    if (t.rows == utf8_block_rows) return -1;
    t.row_first[t.rows] = bytes[0];
    t.row_second[t.rows] = bytes[1];
    return t.rows++;
}

// A text of a rule that a source of three bytes may write: its bytes take the place of the
// source's, one for one, so no text is longer and none holds a zero byte.
bool fits(const OutputText& text) {
    if (!text.present || text.length < 1 || text.length > 3) return false;
    for (int i = 0; i < text.length; ++i)
        if (text.bytes[i] == 0) return false;
    return true;
}

bool put_rule(Utf8BlockTables& t, int at, const RuleAction& rule, bool kana) {
    const OutputText& text = rule.replacement;
    if (!fits(text)) return false;
    t.first[at] = text.bytes[0];
    t.second[at] = text.length >= 2 ? text.bytes[1] : 0;
    t.third[at] = text.length == 3 ? text.bytes[2] : 0;
    unsigned char info = 0;
    switch (text.width - rule.source_width) {
        case 1:
            info = utf8_column_more;
            break;
        case 0:
            break;
        case -1:
            info = utf8_column_less;
            break;
        case -2:
            info = utf8_column_less | utf8_column_less_next;
            break;
        default:
            return false;
    }
    if (rule.blank_like) {
        // Held back, it writes nothing and its two columns are the run's.
        if (kana || text.length != 2 || text.width != 2 || rule.source_width != 2) return false;
        info |= utf8_blank_like;
    }
    if (rule.stop_or_comma) {
        if (kana) return false;
        info |= utf8_stop;
    }
    if (kana) {
        if (at >= 128) return false;
        const auto put_form = [&](const OutputText& form, unsigned char* second,
                                  unsigned char* third, unsigned char flag) {
            if (!form.present) return true;
            if (!fits(form) || form.bytes[0] != text.bytes[0] || form.width != text.width)
                return false;
            second[at] = form.length >= 2 ? form.bytes[1] : 0;
            third[at] = form.length == 3 ? form.bytes[2] : 0;
            info |= flag;
            return true;
        };
        if (!put_form(rule.voiced, t.voiced_second, t.voiced_third, utf8_has_voiced) ||
            !put_form(rule.semi_voiced, t.semi_voiced_second, t.semi_voiced_third,
                      utf8_has_semi_voiced))
            return false;
    }
    t.info[at] = info;
    return true;
}

bool derive(Utf8BlockTables& t, const Utf8Table& table) {
    const StreamTable& stream = table.stream;
    for (int b = 0; b < 0x80; ++b)
        if (stream.kinds[1][b] == CharKind::single) return false;

    // The rows, those of the kana first.
    for (bool kana : {true, false}) {
        const bool placed = each_action(table, [&](char32_t c, const CharAction& action) {
            if ((action.kind == ActionKind::kana) != kana) return true;
            const int row = row_of(t, c);
            return row >= 0 && (!kana || row < 2);
        });
        if (!placed) return false;
    }

    // The entries, and the marks.
    return each_action(table, [&](char32_t c, const CharAction& action) {
        const int at = row_of(t, c) * 64 + static_cast<int>(c & 0x3F);
        if (action.kind == ActionKind::copy_stop) {
            t.info[at] = utf8_stop;
            return true;
        }
        const RuleAction& rule = stream.rules[action.code];
        const bool kana = action.kind == ActionKind::kana;
        if (!put_rule(t, at, rule, kana)) return false;
        const Mark mark = mark_of(stream, action.code);
        if (mark == Mark::none) return true;
        if (kana || (t.info[at] & (utf8_stop | utf8_blank_like)) != 0) return false;
        // The stream algorithm looks for a mark only where a byte 0xEF follows the kana.
        const bool voiced = mark == Mark::voiced;
        unsigned char* bytes = voiced ? t.voiced_mark : t.semi_voiced_mark;
        write_utf8(c, bytes);
        (voiced ? t.has_voiced_mark : t.has_semi_voiced_mark) = bytes[0] == 0xEF;
        return true;
    });
}

}  // namespace

void build_utf8_block_tables(Utf8BlockTables& tables, const Utf8Table& table) {
    tables = Utf8BlockTables{};
    tables.usable = derive(tables, table);
}

BlockResult convert_utf8_blocks(SimdPath path, const Utf8BlockTables& tables, BlockCursor cursor,
                                const unsigned char* in_end, const unsigned char* in_stop,
                                const unsigned char* out_limit, const BlockOptions& options) {
    return path_parts(path).utf8_blocks(tables, cursor, in_end, in_stop, out_limit, options);
}
