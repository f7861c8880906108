// SPDX-License-Identifier: MIT
// The argument layer's word rules stated once more, independently of the splitter, for the
// tests and fuzz targets to hold the real code against: the words a text gives, what
// lower_ascii makes of entry 0, and what a word sent through the host's command tail comes
// back as.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ModelWord {
    std::string literal;  // quotes removed, escapes resolved: what is appended when nothing matches
    std::string pattern;  // the same, with 0x7F for a brace that opens a list of alternatives
    bool wildcard = false;  // an unquoted "*", "?", "[" or "{" in the word
};

// The words of the argument text as the splitter cuts it: the text ends at its first NUL;
// leading blanks and tabs and trailing blanks, tabs and carriage returns are cut off; blanks,
// tabs and line feeds separate words; quotes, \" \' \{ and double-byte characters as the word
// rules say.
std::vector<ModelWord> model_words(std::string_view text);

// lower_ascii: ASCII capitals lowered, a lead byte and the byte after it (when there is one)
// stepped over.
std::string model_lower_ascii(std::string_view text);

// The word that a word of the command line comes back as after the host's command-tail
// encoding and the splitter: the user's own escapes \" \' \{ resolved, and a lone lead byte at
// the end of any word but the last followed by "/" (the encoding's documented limit).
std::string model_round_trip(std::string_view word, bool last);
