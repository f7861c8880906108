// SPDX-License-Identifier: MIT
#include "convert/rule_index.hpp"

#include <algorithm>

#include "base/fatal.hpp"

namespace {

// The two bytes of a source that a lookup compares; a one-byte source has its terminating NUL
// as the second.
unsigned char first_byte(const char* text) {
    return static_cast<unsigned char>(text[0]);
}
unsigned char second_byte(const char* text) {
    return text[0] == '\0' ? 0 : static_cast<unsigned char>(text[1]);
}

}  // namespace

void build_rule_index(RuleSet& rules) {
    RuleIndex& index = rules.index;
    RuleNode* last[256] = {};  // the last node of each chain so far
    RuleNode* node = index.nodes;
    for (const WidthRule* row = rules.rows; row->source.text != nullptr; ++row, ++node) {
        const char* source = row->source.text;
        const unsigned key = rule_key(first_byte(source), second_byte(source));
        *node = {row, nullptr};
        (last[key] != nullptr ? last[key]->next : index.heads[key]) = node;
        last[key] = node;
    }
    for (unsigned key = 0; key < 256; ++key)
        if (last[key] == nullptr) index.heads[key] = nullptr;
}

const WidthRule* find_rule(const RuleSet& rules, unsigned char first, unsigned char second) {
    for (const RuleNode* node = rules.index.heads[rule_key(first, second)]; node != nullptr;
         node = node->next) {
        const char* source = node->rule->source.text;
        if (first_byte(source) == first && second_byte(source) == second) return node->rule;
    }
    return nullptr;
}

namespace {

// Gives the row of a full-width parenthesis its one-column replacement, or ends the process.
void narrow(RuleSet& rules, const char* parenthesis, const char* replacement) {
    const WidthRule* row = find_rule(rules, static_cast<unsigned char>(parenthesis[0]),
                                     static_cast<unsigned char>(parenthesis[1]));
    if (row == nullptr) fatal_cant("search", parenthesis, 1);
    rules.rows[row - rules.rows].replacement = {replacement, 1};
}

}  // namespace

void narrow_parentheses(RuleSet& rules) {
    narrow(rules, "\x81\x69", "(");
    narrow(rules, "\x81\x6A", ")");
}

void build_rule_set(RuleSet& rules, bool wide_paren) {
    std::copy(rule_table.begin(), rule_table.end(), rules.rows);
    build_rule_index(rules);
    if (!wide_paren) narrow_parentheses(rules);
}
