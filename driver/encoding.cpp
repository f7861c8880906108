// SPDX-License-Identifier: MIT
#include "driver/encoding.hpp"

#include <string_view>

namespace {

// Letter case is folded for ASCII A to Z only, whatever the locale; other bytes must match
// exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Equal lengths keep b[i] in bounds below and stop a mere prefix from matching.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct EncodingName {
    std::string_view name;
    TextEncoding encoding;
};

// In the order the message that rejects a value lists them.
constexpr EncodingName encoding_names[] = {
    {"SJIS", TextEncoding::shift_jis},  {"Shift_JIS", TextEncoding::shift_jis},
    {"CP932", TextEncoding::shift_jis}, {"UTF-8", TextEncoding::utf8},
    {"UTF8", TextEncoding::utf8},       {"EUC-JP", TextEncoding::euc_jp},
    {"EUCJP", TextEncoding::euc_jp},    {"EUC-JP-MS", TextEncoding::euc_jp},
};

}  // namespace

std::optional<TextEncoding> encoding_named(const char* value) {
    // Tested before the loop, since a string_view cannot be made from null. A set but empty value
    // is not null: it matches no name and gives nullopt.
    if (value == nullptr) return TextEncoding::shift_jis;
    for (const EncodingName& known : encoding_names)
        if (same_ignoring_case(value, known.name)) return known.encoding;
    return std::nullopt;
}

std::string encodings_accepted() {
    std::string text = "(it takes ";
    const std::size_t count = std::size(encoding_names);
    for (std::size_t i = 0; i < count; ++i) {
        // The last of the eight names (i = 7) follows " or ", the others after the first a comma:
        // "EUC-JP, EUCJP or EUC-JP-MS".
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += encoding_names[i].name;
    }
    return text + ")";
}
