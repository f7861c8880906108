// SPDX-License-Identifier: MIT
// The Shift-JIS converter's per-character lookup, derived from find_rule once the rules are
// final (after narrow_parentheses, for each parentheses form): what find_rule answers by walking a
// chain, this answers with one or two array reads, in a compact form that tells the converter what
// to do with the character.
#pragma once

#include <cstdint>

#include "convert/rule_index.hpp"

// How the converter treats a character, by its first byte.
enum class CharKind : std::uint8_t {
    plain,       // a one-byte character without a rule: copied, one column in and out
    blank,       // 0x20 while aligning: held back in a run
    newline,     // LF: the line ends, the columns start again
    lead_plain,  // a lead byte none of whose characters has a rule: the pair is copied
    lead,        // a lead byte with rules for some second bytes: see lead_actions
    single,      // a one-byte character with a rule: see single_actions
};

// What to do with a character once it is known.
enum class ActionKind : std::uint8_t {
    copy,        // no rule: its bytes are copied
    copy_stop,   // no rule, and it is the ideographic full stop or comma
    text,        // write the replacement in bytes, add gap to the column difference
    text_stop,   // the same, and the replacement is the full stop or comma
    blank_like,  // the replacement begins with two blanks: it extends a run of blanks
    kana,        // has voiced or semi-voiced forms: the next character decides
    long_text,   // a replacement too long for bytes, or widths out of range: see actions
};

struct CharAction {
    ActionKind kind;
    std::uint8_t length;     // bytes of the replacement, for text and text_stop
    std::int8_t gap;         // source width minus replacement width, for text and text_stop
    std::uint8_t code;       // the rule: rule_table[code - 1]; 0 when there is none
    unsigned char bytes[4];  // the replacement, zero-padded, for text and text_stop
};

// One text of a rule in the form the converter writes it.
struct OutputText {
    bool present;
    std::uint16_t length;        // bytes
    std::int16_t width;          // columns, from the table
    unsigned char padded[4];     // the bytes, zero-padded, when length <= 4
    const unsigned char* bytes;  // the text in the table
};

// Everything the converter may need of a rule.
struct RuleAction {
    OutputText replacement;
    OutputText voiced;
    OutputText semi_voiced;
    std::int16_t source_width;
    bool blank_like;     // the replacement begins with two blanks
    bool stop_or_comma;  // the replacement begins with "。" or "、"
};

inline constexpr int max_lead_rows = 129;  // row 0 for the leads without rules, one per lead

struct CharTable {
    CharKind kinds[2][256];                       // by first byte; [1] with opt_align
    CharAction single_actions[256];               // one-byte characters
    const CharAction* lead_actions[256];          // a lead byte's row, by second byte
    CharAction pair_actions[max_lead_rows][256];  // the rows
    RuleAction rules[rule_count + 1];             // by rule code; [0] unused
    std::uint8_t lead_rows[256];                  // row of each lead byte, 0 without rules
    int rows_used;                                // rows filled, row 0 included
};

// The two bytes of the ideographic full stop "。" and comma "、".
constexpr bool is_stop_or_comma(unsigned char first, unsigned char second) {
    return first == 0x81 && (second == 0x42 || second == 0x41);
}

// Fills table from find_rule over rules and the rows it returns (narrowed or not).
void build_char_table(CharTable& table, const RuleSet& rules);

// The action for the character (first, second) as the converter forms it: second is the byte
// after a lead byte (0 when the input ends there) and 0 for any other byte.
inline const CharAction& char_action(const CharTable& table, unsigned char first,
                                     unsigned char second) {
    CharKind kind = table.kinds[1][first];
    if (kind == CharKind::lead || kind == CharKind::lead_plain)
        return table.lead_actions[first][second];
    return table.single_actions[first];
}
