// SPDX-License-Identifier: MIT
// The encoding of the text, the words and the names a run works on, chosen once by the driver
// (COLFIT_ENCODING) and passed down to the parts that read characters.
#pragma once

#include "base/bytes.hpp"

enum class TextEncoding : unsigned char {
    shift_jis,  // code page 932: a lead byte and the byte after it are one character
    utf8,       // a well-formed UTF-8 sequence is one character; any other byte stands alone
    euc_jp,     // EUC-JP (base/euc_jp.hpp): one to three bytes; a broken one stands alone
};

// Whether c begins a character of two bytes that a scan for ASCII syntax must step over
// whole (when the byte after it is not NUL). In Shift-JIS that is a lead byte, whose second
// byte may be a quote, a backslash or a bracket. In UTF-8 and in EUC-JP every byte of a
// character of several bytes is 0x80 or above and none is syntax, so such a scan takes the
// bytes one at a time.
constexpr bool starts_pair(TextEncoding encoding, unsigned char c) {
    return encoding == TextEncoding::shift_jis && is_sjis_lead(c);
}
