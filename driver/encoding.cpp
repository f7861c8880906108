// SPDX-License-Identifier: MIT
#include "driver/encoding.hpp"

#include <string_view>

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, independent of the locale: 'A' (65) + 32 is 'a' (97).
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Only an unset variable gets the default; an empty value matches no name and gives nullopt, as
// any unknown one does.
std::optional<TextEncoding> encoding_named(const char* value) {
    if (value == nullptr) return TextEncoding::shift_jis;
    for (std::string_view name : {"SJIS", "Shift_JIS", "CP932"})
        if (same_ignoring_case(value, name)) return TextEncoding::shift_jis;
    for (std::string_view name : {"UTF-8", "UTF8"})
        if (same_ignoring_case(value, name)) return TextEncoding::utf8;
    return std::nullopt;
}
