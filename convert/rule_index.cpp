// SPDX-License-Identifier: MIT
#include "convert/rule_index.hpp"

#include "base/fatal.hpp"

RuleIndex rule_index;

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

void build_rule_index() {
    for (WidthRule* row = rule_table; row->source.text != nullptr; ++row) {
        const char* source = row->source.text;
        RuleNode** link = &rule_index.heads[rule_key(first_byte(source), second_byte(source))];
        while (*link != nullptr) link = &(*link)->next;
        auto* node = static_cast<RuleNode*>(xalloc(sizeof(RuleNode)));
        node->rule = row;
        node->next = nullptr;
        *link = node;
    }
}

WidthRule* find_rule(unsigned char first, unsigned char second) {
    for (RuleNode* node = rule_index.heads[rule_key(first, second)]; node != nullptr;
         node = node->next) {
        const char* source = node->rule->source.text;
        if (first_byte(source) == first && second_byte(source) == second) return node->rule;
    }
    return nullptr;
}

namespace {

// Gives the row of a full-width parenthesis its one-column replacement, or ends the process.
void narrow(const char* parenthesis, const char* replacement) {
    WidthRule* row = find_rule(static_cast<unsigned char>(parenthesis[0]),
                               static_cast<unsigned char>(parenthesis[1]));
    if (row == nullptr) fatal_cant("search", parenthesis, 1);
    row->replacement = {replacement, 1};
}

}  // namespace

void narrow_parentheses() {
    narrow("\x81\x69", "(");
    narrow("\x81\x6A", ")");
}
