// SPDX-License-Identifier: MIT
// The per-character actions that the stream algorithm looks up in every encoding, in one compact
// form: how a byte begins a character, what to do with a character once it is read, and what it
// may need of its rule. Each encoding's tables (convert/char_table.hpp for Shift-JIS,
// convert/utf8_rules.hpp for UTF-8) hold them; only the reading of a character differs.
//
// Columns: a character without a rule takes as many output columns as input columns in every
// encoding, so only rules, blanks and line ends move the gap between the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/rule_table.hpp"

// How the stream algorithm treats a character, by its first byte.
enum class CharKind : std::uint8_t {
    plain,       // a one-byte character without a rule: copied, one column in and out
    blank,       // 0x20 while aligning: held back in a run
    newline,     // LF: the line ends, the columns start again
    lead_plain,  // a lead byte of two-byte characters none of which has a rule: the pair is copied
    lead,        // the first byte of a character that the encoding reads: see its read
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
    long_text,   // a replacement too long for bytes, or widths out of range: see the rule
};

struct CharAction {
    ActionKind kind;
    std::uint8_t length;     // bytes of the replacement, for text and text_stop
    std::int8_t gap;         // source width minus replacement width, for text and text_stop
    std::uint8_t code;       // the rule: its row is code - 1; 0 when there is none
    unsigned char bytes[4];  // the replacement, zero-padded, for text and text_stop
};

// One text of a rule in the form the converter writes it.
struct OutputText {
    bool present;
    std::uint16_t length;        // bytes
    std::int16_t width;          // columns
    unsigned char padded[4];     // the bytes, zero-padded, when length <= 4
    const unsigned char* bytes;  // the text, in the tables or the rows
};

// Everything the converter may need of a rule.
struct RuleAction {
    OutputText replacement;
    OutputText voiced;
    OutputText semi_voiced;
    std::int16_t source_width;
    bool blank_like;     // the replacement begins with two blanks
    bool stop_or_comma;  // the replacement begins with the ideographic full stop or comma
};

// What the stream algorithm looks up, whatever the encoding.
struct StreamTable {
    CharKind kinds[2][256];            // by first byte; [1] with opt_align
    CharAction single_actions[256];    // one-byte characters
    RuleAction rules[rule_count + 1];  // by rule code; [0] unused
    std::uint8_t voiced_code;          // the rule of the half-width voiced mark; no_mark: none
    std::uint8_t semi_voiced_code;     // that of the half-width semi-voiced mark; no_mark: none
};

// A code that no rule has, for a mark without a rule.
inline constexpr std::uint8_t no_mark = 0xFF;
static_assert(rule_count < no_mark);

// The code of the rule that a mark has (0: none), as StreamTable keeps it.
inline std::uint8_t mark_code(std::uint8_t code) {
    return code != 0 ? code : no_mark;
}

// The text of bytes (length of them, width columns) as the converter writes it; bytes stay
// where they are.
OutputText output_text(const unsigned char* bytes, std::size_t length, int width);

// The action of a character whose rule has the given code (0: none, rule unused).
CharAction action_of(const RuleAction& rule, std::uint8_t code);

// Fills t.kinds from the kind of each first byte as a character: lead_plain, lead, single or
// plain; a plain blank becomes a blank where aligning, a plain LF a newline.
void fill_kinds(StreamTable& t, const CharKind (&by_byte)[256]);

// A character as an encoding reads it: its action and its bytes; no bytes (and no action) when
// it needs bytes beyond the end at hand.
struct CharRead {
    const CharAction* action;
    std::ptrdiff_t length;
};

// What follows a kana: the voiced or the semi-voiced mark, another character, or bytes still
// to come.
enum class Mark : std::uint8_t { none, voiced, semi_voiced, hold };

// The mark that a character with the rule code is (0: none).
inline Mark mark_of(const StreamTable& t, std::uint8_t code) {
    if (code == t.voiced_code) return Mark::voiced;
    return code == t.semi_voiced_code ? Mark::semi_voiced : Mark::none;
}
