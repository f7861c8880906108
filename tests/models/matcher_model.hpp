// SPDX-License-Identifier: MIT
// The matching rules of the wildcard matcher stated once more, as plain backtracking at every
// "*", independently of match_wildcard and its shortcuts: the reference that the tests and the
// fuzz target hold the matcher against. The results of a star at a name position are
// remembered (they depend on the two positions alone), so the model stays fast on the long
// patterns the tests try.
#pragma once

#include <string_view>

// 1 when name matches pattern (a pattern copy: 0x7F opens a list of alternatives), 0 when it
// does not, -1 when matching reaches a malformed class or list. Both end at their first NUL.
int model_match(std::string_view name, std::string_view pattern);

// Whether the model's memory for this pair stays small: (name bytes + 1) * stars of at most
// four million.
bool model_match_affordable(std::string_view name, std::string_view pattern);
