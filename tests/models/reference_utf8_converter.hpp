// SPDX-License-Identifier: MIT
// The converter's algorithm stated plainly for UTF-8 text: one character at a time (a
// well-formed sequence, or any other byte alone), the rule table's rows decoded through code
// page 932 and searched in table order, the five state variables with both column counters
// kept in full through the width table, a JIS form read as its code page 932 counterpart. The
// oracle for the UTF-8 converter.
#pragma once

#include <string>
#include <string_view>

// Converts a whole UTF-8 input as one stream with the rows of the parentheses form wide_paren.
std::string reference_utf8_convert(std::string_view input, bool align, bool punct_align,
                                   bool wide_paren);
