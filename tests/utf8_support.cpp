// SPDX-License-Identifier: MIT
#include "tests/utf8_support.hpp"

#include <iconv.h>

#include "base/utf8.hpp"
#include "convert/unicode_tables.hpp"

// Runs text through glibc's iconv in a single pass for the two code page 932 wrappers, and
// separately rewrites UTF-8 one character at a time into the code page 932 reading, without iconv.
std::optional<std::string> iconv_all(const char* to, const char* from, std::string_view text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The buffer never grows: if four bytes per input byte plus 16 ran out, iconv would fail and
    // the caller would get nothing.
    std::string out(text.size() * 4 + 16, '\0');
    char* in_p = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_p = out.data();
    std::size_t out_left = out.size();
    std::size_t result = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    // A null input makes iconv write any closing shift sequence that a stateful target encoding
    // needs.
    if (result != static_cast<std::size_t>(-1))
        result = iconv(cd, nullptr, nullptr, &out_p, &out_left);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(out_p - out.data()));
    return out;
}

std::optional<std::string> cp932_to_utf8_iconv(std::string_view cp932) {
    return iconv_all("UTF-8", "CP932", cp932);
}

std::optional<std::string> utf8_to_cp932_iconv(std::string_view utf8) {
    return iconv_all("CP932", "UTF-8", utf8);
}

std::string as_cp932_reads_it(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const Utf8Char c = read_utf8(p, end);
        if (c.status != Utf8Status::valid) {
            // A byte that starts no valid character is copied unchanged, and decoding resumes at
            // the next byte.
            out += static_cast<char>(*p++);
            continue;
        }
        char32_t code = cp932_counterpart(c.code);
        if (code == U'\u00A5') code = U'\\';
        if (code == U'\u203E') code = U'~';
        unsigned char bytes[4];
        out.append(reinterpret_cast<const char*>(bytes),
                   static_cast<std::size_t>(write_utf8(code, bytes)));
        // Steps by the length read, not written: U+00A5 takes two bytes in and gives one out.
        p += c.length;
    }
    return out;
}
