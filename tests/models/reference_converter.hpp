// SPDX-License-Identifier: MIT
// The converter as its algorithm is stated, step by step: one byte at a time from a byte
// string, find_rule for every character, the five state variables and end_blank_run. It is the
// oracle the production converter is compared with; it is written for clarity, not speed.
#pragma once

#include <string>
#include <string_view>

// Converts a whole input as one stream under the given flags, with the rows of the parentheses
// form wide_paren. The host's text conventions hold: a CR LF pair is one newline, written
// back as CR LF.
std::string reference_convert(std::string_view input, bool align, bool punct_align,
                              bool wide_paren);
