// SPDX-License-Identifier: MIT
// Runs the real splitter on a text from an empty working directory and holds its vector
// against the model of the word rules.
#pragma once

#include <string_view>

// Splits a copy of text (the first NUL ends it) with entry 0 a copy of entry0, with the
// working directory an empty directory of this process, and aborts through property_failed
// unless: entry 0 is entry0 itself (and lower_ascii lowers a copy of it as the model does), one
// entry follows for each word of the model,
// each the word's literal copy, a null entry ends the array and the array holds exactly
// count + 1 entries. Gives false, without splitting, when some wildcard word could list a
// directory outside the empty one (from the root or through ".."): its names would depend on
// the machine.
bool check_split(std::string_view text, std::string_view entry0);
