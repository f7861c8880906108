// SPDX-License-Identifier: MIT
// The converter's algorithm stated plainly for EUC-JP text: one character at a time (ASCII;
// 0x8E and a half-width kana; two bytes 0xA1 to 0xFE; 0x8F and two such bytes; any other byte
// alone), the rule table's rows moved to EUC-JP through their JIS codes and searched in table
// order, the five state variables with both column counters kept in full. The oracle for EUC-JP
// mode's converter.
#pragma once

#include <string>
#include <string_view>

// Converts a whole EUC-JP input as one stream with the rows of the parentheses form wide_paren.
std::string reference_euc_jp_convert(std::string_view input, bool align, bool punct_align,
                                     bool wide_paren);
