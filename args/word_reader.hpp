// Reading one word of the argument text into its literal copy and its pattern copy.
//
// Word syntax: blanks, tabs and line feeds separate words; an apostrophe or a double quote
// opens a stretch, closed by the same character, in which separators and wildcard characters
// are ordinary (a quote left open runs to the end of the text); \" and \' give a literal quote
// character and \{ a literal brace, inside or outside quotes; every other backslash is an
// ordinary byte. A lead byte and the byte after it (when that is not NUL) form one character
// that is never taken for syntax. An unquoted "*", "?", "[" or "{" makes a wildcard word, and
// an unquoted, unescaped "{" becomes BRACE_MARK in the word's pattern copy.
#pragma once

#include <cstddef>

// The two copies of the word being read, always of the same size and written at the same
// offsets.
struct WordCopies {
    char* word;          // the word as it is appended literally
    char* pattern;       // the same bytes, with BRACE_MARK for a brace that opens alternatives
    std::size_t size;    // bytes allocated for each copy
    std::size_t length;  // bytes of the word read last
};

// The first size of the copies, and the least they grow by.
inline constexpr std::size_t word_first_size = 256;
inline constexpr std::size_t word_step = 128;

// Both copies allocated with word_first_size bytes.
WordCopies make_word_copies();

// Releases both copies.
void release_word_copies(WordCopies& copies);

// Whether a byte separates words: a blank, a tab or a line feed.
constexpr bool is_word_separator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Reads the word that starts at text (not a separator, not NUL) into both copies, terminated;
// returns the position behind it: the separator or NUL that ends it. wildcard tells whether an
// unquoted wildcard character made it a wildcard word. Both copies grow as the word needs,
// geometrically, never by less than word_step bytes.
const char* read_word(const char* text, WordCopies& copies, bool& wildcard);
