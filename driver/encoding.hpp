// SPDX-License-Identifier: MIT
// The environment variable COLFIT_ENCODING: which encoding the run uses.
#pragma once

#include <optional>
#include <string>

#include "base/text_encoding.hpp"

inline constexpr char encoding_variable[] = "COLFIT_ENCODING";

// The encoding a value of the variable names, in any letter case: SJIS, Shift_JIS or CP932 for
// Shift-JIS, UTF-8 or UTF8 for UTF-8, EUC-JP, EUCJP or EUC-JP-MS for EUC-JP; null (unset) is
// Shift-JIS; anything else names none.
std::optional<TextEncoding> encoding_named(const char* value);

// The reason given with a value that names no encoding: the values that do, in parentheses.
std::string encodings_accepted();
