// SPDX-License-Identifier: MIT
// The rule rows the reference converters look up: the built-in rows with their index, the
// parentheses narrowed or not, made once per process for each form.
#pragma once

#include "convert/rule_index.hpp"

const RuleSet& reference_rules(bool wide_paren);
