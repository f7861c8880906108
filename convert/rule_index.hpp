// SPDX-License-Identifier: MIT
// The hash index over the rule table (256 chains keyed by the XOR of a character's two bytes),
// the lookup through it, and the narrowing of the parentheses that option -1 asks for.
#pragma once

#include "convert/rule_table.hpp"

struct RuleNode {
    WidthRule* rule;  // a row of rule_table
    RuleNode* next;   // the next node of the same chain, or null
};

struct RuleIndex {
    RuleNode* heads[256];  // first node of each chain, or null
};

extern RuleIndex rule_index;

// The chain of a character: first XOR second as 8 bits; second is 0 for a one-byte character.
constexpr unsigned rule_key(unsigned char first, unsigned char second) {
    return static_cast<unsigned char>(first ^ second);
}

// Fills rule_index from rule_table, each chain in table order; nodes come from xalloc.
void build_rule_index();

// The row whose source is the character (first, second), or null.
WidthRule* find_rule(unsigned char first, unsigned char second);

// Option -1: gives the two rows of the full-width parentheses their one-column replacements
// "(" and ")", in place; ends the process through fatal_cant when a row is missing. Call after
// build_rule_index and before the conversion tables are prepared.
void narrow_parentheses();
