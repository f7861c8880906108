// SPDX-License-Identifier: MIT
// Helpers for the UTF-8 tests: running the UTF-8 converter in memory in chunks of chosen sizes
// under the rules of a flag set, and code page 932 text converted to UTF-8 through iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/convert_support.hpp"

// Prepares the rules for flags (as UseFlags does) and builds their UTF-8 form.
class UseUtf8Flags {
  public:
    explicit UseUtf8Flags(const ConvertFlags& flags);
    UseUtf8Flags(const UseUtf8Flags&) = delete;
    UseUtf8Flags& operator=(const UseUtf8Flags&) = delete;

  private:
    UseFlags flags_;
};

// Converts input as one UTF-8 stream with the UTF-8 converter; the flags are those of the
// current UseUtf8Flags.
std::string utf8_convert_in_memory(std::string_view input, const FeedPlan& plan = {});

// The text in code page 932 converted to UTF-8 by glibc's iconv, or nothing when it is not
// valid code page 932; and the way back.
std::optional<std::string> cp932_to_utf8_iconv(std::string_view cp932);
std::optional<std::string> utf8_to_cp932_iconv(std::string_view utf8);
