// SPDX-License-Identifier: MIT
// Helpers for the EUC-JP tests: the converter in memory in EUC-JP mode, text carried between
// code page 932 and EUC-JP by glibc's iconv (CP932 and EUC-JP-MS), and random Shift-JIS text
// of the kinds the rules care about.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "tests/convert_support.hpp"

// Converts input as one EUC-JP stream under the flags of the current UseFlags.
inline std::string euc_jp_convert_in_memory(std::string_view input, const FeedPlan& plan = {}) {
    return convert_in_memory(input, plan, TextEncoding::euc_jp);
}

// The EUC-JP form of code page 932 text, or nothing when iconv does not take all of it; and
// the way back.
std::optional<std::string> cp932_to_euc_jp_iconv(std::string_view cp932);
std::optional<std::string> euc_jp_to_cp932_iconv(std::string_view euc_jp);

// The EUC-JP form of text when iconv carries it there and back unchanged, else nothing: the
// texts the property between the two modes is about.
std::optional<std::string> euc_jp_form(std::string_view shift_jis);

// Random Shift-JIS text: kana and marks, full-width forms and spaces, blanks and long runs of
// them, CR LF, stops and commas, kanji, the codes without a rule, control bytes.
std::string random_shift_jis(std::mt19937_64& rng);
