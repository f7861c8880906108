// SPDX-License-Identifier: MIT
// The width rules in UTF-8: each row of a rule set with its texts decoded through code page
// 932, the widths of the decoded texts, and a lookup by code point. Built from the rows after
// narrow_parentheses, so that UTF-8 mode has exactly the rules of Shift-JIS mode. A JIS form
// (convert/unicode_tables.hpp) has the rule of its counterpart.
#pragma once

#include <cstdint>

#include "base/utf8.hpp"
#include "convert/char_action.hpp"
#include "convert/rule_index.hpp"

struct Utf8Text {
    bool present;
    std::uint8_t length;      // bytes
    std::int16_t width;       // columns: the sum of the widths of its code points
    unsigned char bytes[16];  // the UTF-8 form, zero-padded
};

struct Utf8Rule {
    char32_t source;
    std::int16_t source_width;
    Utf8Text replacement;
    Utf8Text voiced;
    Utf8Text semi_voiced;
    bool kana;           // has a voiced or semi-voiced form: the next character decides
    bool blank_like;     // the replacement begins with two blanks
    bool stop_or_comma;  // the replacement begins with the ideographic full stop or comma
};

// Blocks of 256 code points that may hold rule sources; the built-in rules use three, and the
// JIS form U+2212 a fourth.
inline constexpr int utf8_rule_block_count = 8;

struct Utf8Rules {
    Utf8Rule rules[rule_count + 1];                      // by rule code; [0] unused
    std::uint8_t block_row[0x10000 / 256];               // 0: no source in the block
    std::uint8_t codes[utf8_rule_block_count + 1][256];  // rule code by low byte; row 0 empty
    bool scan_fits;  // every source is one that the UTF-8 plain scan stops at
};

inline constexpr char32_t ideographic_comma = 0x3001;
inline constexpr char32_t ideographic_full_stop = 0x3002;
inline constexpr char32_t halfwidth_voiced_mark = 0xFF9E;
inline constexpr char32_t halfwidth_semi_voiced_mark = 0xFF9F;

constexpr bool is_stop_or_comma_code(char32_t c) {
    return c == ideographic_full_stop || c == ideographic_comma;
}

// The UTF-8 per-character lookup: the stream algorithm's table, and the action of every code
// point (code points of the same block of 256 share a row of action_codes).
struct Utf8Table {
    StreamTable stream;
    CharAction actions[rule_count + 2];     // by rule code; [0] no rule; [utf8_stop_action] below
    std::uint8_t block_row[0x10000 / 256];  // 0: nothing but copies
    std::uint8_t action_codes[utf8_rule_block_count + 2][256];  // into actions, by low byte
};

// The action of the ideographic full stop and comma where they have no rule.
inline constexpr std::uint8_t utf8_stop_action = rule_count + 1;

// Fills table from rules.
void build_utf8_table(Utf8Table& table, const Utf8Rules& rules);

// The action of a character that read_utf8 read.
inline const CharAction& utf8_action(const Utf8Table& table, const Utf8Char& c) {
    if (c.status != Utf8Status::valid || c.code >= 0x10000) return table.actions[0];
    return table.actions[table.action_codes[table.block_row[c.code >> 8]][c.code & 0xFF]];
}

// Fills rules from the rows of set. Ends the process through fatal_cant when a row does
// not decode to one source character and texts (a table the code page cannot read).
void build_utf8_rules(Utf8Rules& rules, const RuleSet& set);

// The rule of a code point, or null.
inline const Utf8Rule* find_utf8_rule(const Utf8Rules& rules, char32_t c) {
    if (c >= 0x10000) return nullptr;
    std::uint8_t code = rules.codes[rules.block_row[c >> 8]][c & 0xFF];
    return code == 0 ? nullptr : &rules.rules[code];
}

// Decodes a Shift-JIS text through code page 932 into UTF-8; gives false when some code does
// not decode. Used for the rule texts and the messages that quote them.
bool cp932_to_utf8(const char* text, unsigned char* out, std::size_t room, std::size_t& length,
                   int& width);
