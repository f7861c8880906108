// SPDX-License-Identifier: MIT
// The encoding of the text, the words and the names a run works on, chosen once by the driver
// (COLFIT_ENCODING) and passed down to the parts that read characters.
#pragma once

enum class TextEncoding : unsigned char {
    shift_jis,  // code page 932: a lead byte and the byte after it are one character
    utf8,       // a well-formed UTF-8 sequence is one character; any other byte stands alone
};
