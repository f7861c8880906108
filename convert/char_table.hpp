// The converter's per-character lookup, derived from find_rule once the rules are final (after
// narrow_parentheses): what find_rule answers by walking a chain, this answers with one or two
// array reads, together with the lengths and flags the converter needs for each rule.
#pragma once

#include <cstdint>

#include "convert/rule_table.hpp"

// How the converter treats a character, by its first byte.
enum class CharKind : std::uint8_t {
    plain,       // a one-byte character without a rule: copied, one column in and out
    blank,       // 0x20 while aligning: held back in a run
    newline,     // LF: the line ends, the columns start again
    lead_plain,  // a lead byte none of whose characters has a rule: the pair is copied
    lead,        // a lead byte with rules for some second bytes: see pair_codes
    rule,        // a one-byte character with a rule: see single_codes
};

// Rule codes: 0 means no rule, 1 to rule_count name rule_table[code - 1].
inline constexpr std::uint8_t no_rule = 0;
// A double-byte character without a rule that is the ideographic full stop or comma.
inline constexpr std::uint8_t stop_or_comma_code = 255;
static_assert(rule_count < stop_or_comma_code);

// The two bytes of the ideographic full stop "。" and comma "、".
constexpr bool is_stop_or_comma(unsigned char first, unsigned char second) {
    return first == 0x81 && (second == 0x42 || second == 0x41);
}

// One text of a rule in the form the converter writes it.
struct OutputText {
    bool present;
    std::uint16_t length;        // bytes
    std::int16_t width;          // columns, from the table
    unsigned char padded[4];     // the bytes, zero-padded, when length <= 4
    const unsigned char* bytes;  // the text in the table
};

// What the converter does for a character that has a rule.
struct RuleAction {
    OutputText replacement;
    OutputText voiced;
    OutputText semi_voiced;
    std::int16_t source_width;
    bool kana;           // has a voiced or semi-voiced form: the kana case with its lookahead
    bool blank_like;     // the replacement begins with two blanks: it extends a run of blanks
    bool stop_or_comma;  // the replacement begins with "。" or "、"
};

inline constexpr int max_lead_rows = 129;  // row 0, all no_rule, plus one per lead byte

struct CharTable {
    CharKind kinds[2][256];           // by first byte; [0] without, [1] with opt_align
    std::uint8_t single_codes[256];   // rule code of a one-byte character
    std::uint8_t lead_rows[256];      // row of pair_codes for a lead byte, 0 when it has none
    std::uint8_t pair_codes[max_lead_rows][256];  // rule code by lead row and second byte
    RuleAction actions[rule_count + 1];           // by rule code; [0] unused
    int rows_used;                                // lead rows filled, row 0 included
};

extern CharTable char_table;

// Fills char_table from find_rule and the rows it returns. Requires the rule index.
void build_char_table();

// The rule code for the character (first, second) as find_rule sees it; second is 0 for a
// one-byte character and for a lead byte that ends the input.
inline std::uint8_t char_code(unsigned char first, unsigned char second) {
    if (char_table.kinds[1][first] == CharKind::lead ||
        char_table.kinds[1][first] == CharKind::lead_plain)
        return char_table.pair_codes[char_table.lead_rows[first]][second];
    return second == 0 ? char_table.single_codes[first] : no_rule;
}
