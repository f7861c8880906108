// SPDX-License-Identifier: MIT
// The built-in width rules: each row pairs one input character with the text written for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct RuleText {
    const char* text;    // Shift-JIS bytes, NUL-terminated; null when the entry is absent
    std::int16_t width;  // display columns of text; read only when text is not null
};

struct WidthRule {
    RuleText source;       // the input character the row converts
    RuleText replacement;  // written in place of source
    RuleText voiced;       // written for source followed by the half-width voiced mark
    RuleText semi_voiced;  // written for source followed by the half-width semi-voiced mark
};

inline constexpr std::size_t rule_count = 160;

// The rows followed by one terminating row whose entries are all absent. A constant: the
// parentheses form of option -1 is made on a copy of the rows (convert/rule_index.hpp).
extern const std::array<WidthRule, rule_count + 1> rule_table;
