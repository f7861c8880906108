// SPDX-License-Identifier: MIT
#include "tests/euc_jp_support.hpp"

#include <vector>

#include "tests/utf8_support.hpp"

// Carries text between code page 932 and EUC-JP through iconv_all, and builds random Shift-JIS
// text from a fixed list of pieces. The two directions use the same pair of encoding names,
// swapped, and euc_jp_form runs both to keep only text that comes back byte for byte.
std::optional<std::string> cp932_to_euc_jp_iconv(std::string_view cp932) {
    return iconv_all("EUC-JP-MS", "CP932", cp932);
}

std::optional<std::string> euc_jp_to_cp932_iconv(std::string_view euc_jp) {
    return iconv_all("CP932", "EUC-JP-MS", euc_jp);
}

std::optional<std::string> euc_jp_form(std::string_view shift_jis) {
    std::optional<std::string> euc = cp932_to_euc_jp_iconv(shift_jis);
    // A failed way back is caught here too, because an empty optional never equals a string.
    if (!euc || euc_jp_to_cp932_iconv(*euc) != shift_jis) return std::nullopt;
    return euc;
}

std::string random_shift_jis(std::mt19937_64& rng) {
    static const std::vector<std::string> pieces = {
        "\xB6",     "\xCA",     "\xB3",     "\xDE",     "\xDF",     "\xA1",     "\xA4",
        "\x81\x40", "\x81\x41", "\x81\x42", "\x81\x69", "\x81\x6A", "\x82\x60", "\x82\x81",
        "\x82\x4F", "\x81\x5F", "\x81\x8F", "\x81\x50", "\x81\x60", "\x81\x7C", "\x88\x9F",
        "\x83\x41", "\x87\x40", "\xEA\xA4", "\x82\xA0", "\x8A\xBF", " ",        "  ",
        "      ",   "\r\n",     "\n",       "\r",       "\t",       "x",        "AB"};
    std::string text;
    // About one text in four is long, with 100 to 499 draws; the others have 0 to 39, so an empty
    // text can occur.
    for (std::size_t n = rng() % 4 == 0 ? 100 + rng() % 400 : rng() % 40; n > 0; --n) {
        const std::size_t pick = rng() % 40;
        if (pick == 0) {
            text.append(1 + rng() % 200, ' ');
        } else if (pick == 1) {
            text.append(1 + rng() % 60, static_cast<char>('a' + rng() % 26));
        } else {
            text += pieces[rng() % pieces.size()];
        }
    }
    return text;
}
