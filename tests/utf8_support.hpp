// SPDX-License-Identifier: MIT
// Helpers for the UTF-8 tests: the UTF-8 converter in memory, and text converted between code
// page 932 and UTF-8 (or any other pair of encodings) by glibc's iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/convert_support.hpp"

// Converts input as one UTF-8 stream under the flags of the current UseFlags.
inline std::string utf8_convert_in_memory(std::string_view input, const FeedPlan& plan = {}) {
    return convert_in_memory(input, plan, TextEncoding::utf8);
}

// The text converted from the encoding from to the encoding to by glibc's iconv (iconv_open's
// names), or nothing when iconv does not take the whole of it.
std::optional<std::string> iconv_all(const char* to, const char* from, std::string_view text);

// The text in code page 932 converted to UTF-8 by glibc's iconv, or nothing when it is not
// valid code page 932; and the way back.
std::optional<std::string> cp932_to_utf8_iconv(std::string_view cp932);
std::optional<std::string> utf8_to_cp932_iconv(std::string_view utf8);

// UTF-8 text with each JIS form, and each one-byte JIS-Roman reading (U+00A5, U+203E), replaced
// by what code page 932 reads from the same code: the text glibc's SHIFT_JIS decoder gives,
// made into the text its CP932 decoder gives.
std::string as_cp932_reads_it(std::string_view text);
