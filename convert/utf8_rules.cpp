// SPDX-License-Identifier: MIT
#include "convert/utf8_rules.hpp"

#include <cstring>
#include <initializer_list>

#include "base/bytes.hpp"
#include "base/fatal.hpp"
#include "base/utf8.hpp"
#include "convert/unicode_tables.hpp"

namespace {

// The code point of the code page 932 character at text, and its bytes in count.
char32_t decode_cp932(const unsigned char* text, int& count) {
    // A lead byte right before the terminator is looked up as a single byte, so count stays 1 and
    // the loop in cp932_to_utf8 cannot step over the NUL.
    if (is_sjis_lead(text[0]) && text[1] != 0) {
        count = 2;
        return cp932_pair[cp932_lead_row(text[0])][text[1]];
    }
    count = 1;
    return cp932_single[text[0]];
}

// A null text gives present false, while an empty one gives present true with length 0.
// source_text only names the row in the fatal message.
Utf8Text decode_text(const RuleText& text, const char* source_text) {
    Utf8Text decoded{};
    if (text.text == nullptr) return decoded;
    std::size_t length = 0;
    int width = 0;
    if (!cp932_to_utf8(text.text, decoded.bytes, sizeof decoded.bytes, length, width))
        fatal_cant("decode", source_text, 1);
    decoded.present = true;
    decoded.length = static_cast<std::uint8_t>(length);
    decoded.width = static_cast<std::int16_t>(width);
    return decoded;
}

// The code points the UTF-8 plain scan stops at, as sources of the rule; the only blank-like
// one is the full-width space.
bool scan_stops_at(char32_t c, const Utf8Rule& rule) {
    bool quote = c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D;
    bool minus = c == 0x2212;  // the JIS form of U+FF0D
    return (quote || minus || c == 0x3000 || c >= 0xFF00) && (!rule.blank_like || c == 0x3000);
}

// Enters the rule of code `code` for the code point c into the lookup, unless an earlier row
// has c; blocks_used counts the lookup's block rows in use.
void index_source(Utf8Rules& rules, char32_t c, std::uint8_t code, int& blocks_used,
                  const char* source_text) {
    std::uint8_t& row_of_block = rules.block_row[c >> 8];
    if (row_of_block == 0) {
        if (blocks_used == utf8_rule_block_count) fatal_cant("index", source_text, 1);
        row_of_block = static_cast<std::uint8_t>(++blocks_used);
    }
    // The first row for a source wins, as find_rule takes the first row of its chain.
    std::uint8_t& entry = rules.codes[row_of_block][c & 0xFF];
    if (entry == 0) entry = code;
}

}  // namespace

bool cp932_to_utf8(const char* text, unsigned char* out, std::size_t room, std::size_t& length,
                   int& width) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    length = 0;
    width = 0;
    while (*p != 0) {
        int count = 0;
        char32_t c = decode_cp932(p, count);
        // Asks for four free bytes, the longest UTF-8 form, whatever the character needs: with
        // room 16 and five three-byte characters written (15 bytes), even a blank is refused.
        // After a failure, length and width cover only the characters before it.
        if (c == cp932_no_character || length + 4 > room) return false;
        length += static_cast<std::size_t>(write_utf8(c, out + length));
        width += code_point_width(c);
        p += count;
    }
    return true;
}

void build_utf8_rules(Utf8Rules& rules, const RuleSet& set) {
    std::memset(&rules, 0, sizeof rules);
    rules.scan_fits = true;
    int blocks_used = 0;
    for (std::size_t i = 0; i < rule_count && set.rows[i].source.text != nullptr; ++i) {
        const WidthRule& row = set.rows[i];
        Utf8Rule& rule = rules.rules[i + 1];
        Utf8Text source = decode_text(row.source, row.source.text);
        Utf8Char c = read_utf8(source.bytes, source.bytes + source.length);
        if (c.status != Utf8Status::valid || c.length != source.length || c.code >= 0x10000)
            fatal_cant("decode", row.source.text, 1);
        rule.source = c.code;
        rule.source_width = source.width;
        rule.replacement = decode_text(row.replacement, row.source.text);
        rule.voiced = decode_text(row.voiced, row.source.text);
        rule.semi_voiced = decode_text(row.semi_voiced, row.source.text);
        rule.kana = rule.voiced.present || rule.semi_voiced.present;
        const unsigned char* text = rule.replacement.bytes;
        rule.blank_like = text[0] == ' ' && text[1] == ' ';
        Utf8Char first = read_utf8(text, text + rule.replacement.length);
        rule.stop_or_comma = rule.replacement.length > 0 && first.status == Utf8Status::valid &&
                             is_stop_or_comma_code(first.code);

        if (!scan_stops_at(c.code, rule)) rules.scan_fits = false;
        index_source(rules, c.code, static_cast<std::uint8_t>(i + 1), blocks_used, row.source.text);
    }
    // A JIS form is read as its counterpart, so it has the counterpart's rule.
    for (std::size_t i = 0; i < jis_form_count; ++i) {
        const JisForm form = jis_forms[i];
        const Utf8Rule* rule = find_utf8_rule(rules, form.cp932);
        if (rule == nullptr || form.jis_form >= 0x10000) continue;
        if (!scan_stops_at(form.jis_form, *rule)) rules.scan_fits = false;
        const auto code = static_cast<std::uint8_t>(rule - rules.rules);
        index_source(rules, form.jis_form, code, blocks_used, "JIS forms");
    }
}

namespace {

OutputText text_of(const Utf8Text& text) {
    return text.present ? output_text(text.bytes, text.length, text.width) : OutputText{};
}

}  // namespace

void build_utf8_table(Utf8Table& table, const Utf8Rules& rules) {
    StreamTable& stream = table.stream;
    std::memset(&table, 0, sizeof table);
    CharKind by_byte[256];
    for (int b = 0; b < 256; ++b) by_byte[b] = b < 0x80 ? CharKind::plain : CharKind::lead;

    // The rules' actions, and the rows of the blocks that hold their sources.
    int rows_used = 1;
    const auto row_of = [&](char32_t c) -> std::uint8_t* {
        std::uint8_t& row = table.block_row[c >> 8];
        if (row == 0) row = static_cast<std::uint8_t>(rows_used++);
        return table.action_codes[row];
    };
    for (std::uint8_t code = 1; code <= rule_count; ++code) {
        const Utf8Rule& from = rules.rules[code];
        if (!from.replacement.present) continue;
        RuleAction& rule = stream.rules[code];
        rule.replacement = text_of(from.replacement);
        rule.voiced = text_of(from.voiced);
        rule.semi_voiced = text_of(from.semi_voiced);
        rule.source_width = from.source_width;
        rule.blank_like = from.blank_like;
        rule.stop_or_comma = from.stop_or_comma;
        table.actions[code] = action_of(rule, code);
        // The first row for a source wins, as in the rules' own lookup.
        if (find_utf8_rule(rules, from.source) != &from) continue;
        if (from.source < 0x80) {
            stream.single_actions[from.source] = table.actions[code];
            by_byte[from.source] = CharKind::single;
        } else {
            row_of(from.source)[from.source & 0xFF] = code;
        }
    }

    // A JIS form has the rule of its counterpart, as in the rules' own lookup.
    for (std::size_t i = 0; i < jis_form_count; ++i) {
        const char32_t c = jis_forms[i].jis_form;
        const Utf8Rule* rule = find_utf8_rule(rules, c);
        if (rule == nullptr || c < 0x80) continue;
        std::uint8_t& code = row_of(c)[c & 0xFF];
        if (code == 0) code = static_cast<std::uint8_t>(rule - rules.rules);
    }

    // The ideographic full stop and comma start a run under opt_punct_align when copied.
    table.actions[utf8_stop_action].kind = ActionKind::copy_stop;
    for (char32_t c : {ideographic_comma, ideographic_full_stop}) {
        std::uint8_t& code = row_of(c)[c & 0xFF];
        if (code == 0) code = utf8_stop_action;
    }

    fill_kinds(stream, by_byte);
    const Utf8Rule* voiced = find_utf8_rule(rules, halfwidth_voiced_mark);
    const Utf8Rule* semi_voiced = find_utf8_rule(rules, halfwidth_semi_voiced_mark);
    stream.voiced_code =
        mark_code(voiced != nullptr ? static_cast<std::uint8_t>(voiced - rules.rules) : 0);
    stream.semi_voiced_code = mark_code(
        semi_voiced != nullptr ? static_cast<std::uint8_t>(semi_voiced - rules.rules) : 0);
}
