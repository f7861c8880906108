// SPDX-License-Identifier: MIT
#include "tests/models/reference_rules.hpp"

#include <memory>

// Builds the rule set for each value of wide_paren on its first request and returns that same set
// afterwards.
const RuleSet& reference_rules(bool wide_paren) {
    static std::unique_ptr<RuleSet> made[2];
    std::unique_ptr<RuleSet>& rules = made[wide_paren];
    if (rules == nullptr) {
        rules = std::make_unique<RuleSet>();
        build_rule_set(*rules, wide_paren);
    }
    return *rules;
}
