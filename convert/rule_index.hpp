// SPDX-License-Identifier: MIT
// The rows a conversion works with: a copy of the built-in rows, the hash index over it (256
// chains keyed by the XOR of a character's two bytes), the lookup through it, and the
// narrowing of the parentheses that option -1 asks for.
#pragma once

#include "convert/rule_table.hpp"

struct RuleNode {
    const WidthRule* rule;  // a row of the set
    const RuleNode* next;   // the next node of the same chain, or null
};

struct RuleIndex {
    const RuleNode* heads[256];  // first node of each chain, or null
    RuleNode nodes[rule_count];  // the chains' nodes, one for each row
};

// The rows and their index. The index points into the set itself, so a set is built where it
// stays and never copied.
struct RuleSet {
    WidthRule rows[rule_count + 1];  // followed by the terminating row
    RuleIndex index;

    RuleSet() = default;
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;
};

// The chain of a character: first XOR second as 8 bits; second is 0 for a one-byte character.
constexpr unsigned rule_key(unsigned char first, unsigned char second) {
    return static_cast<unsigned char>(first ^ second);
}

// Fills rules.index from rules.rows, each chain in row order.
void build_rule_index(RuleSet& rules);

// The row whose source is the character (first, second), or null.
const WidthRule* find_rule(const RuleSet& rules, unsigned char first, unsigned char second);

// Option -1: gives the two rows of the full-width parentheses their one-column replacements
// "(" and ")", in place; ends the process through fatal_cant when a row is missing. Call after
// build_rule_index.
void narrow_parentheses(RuleSet& rules);

// Fills rules with the built-in rows and their index, the parentheses narrowed unless
// wide_paren.
void build_rule_set(RuleSet& rules, bool wide_paren);
