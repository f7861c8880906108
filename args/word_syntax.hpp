// SPDX-License-Identifier: MIT
// The word syntax of the argument text, read and written in one place: the byte classes of the
// syntax, the reader that cuts one word into its literal copy and its pattern copy, and its
// inverse, the encoder that writes words a shell has already split back into a command tail
// that the reader takes apart into exactly those words again.
//
// Word syntax: blanks, tabs and line feeds separate words; an apostrophe or a double quote
// opens a stretch, closed by the same character, in which separators and wildcard characters
// are ordinary (a quote left open runs to the end of the text); \" and \' give a literal quote
// character and \{ a literal brace, inside or outside quotes; every other backslash is an
// ordinary byte. A lead byte and the byte after it (when that is not NUL) form one character
// that is never taken for syntax; in UTF-8 no byte of a multi-byte character is syntax, and
// bytes are read one at a time. An unquoted "*", "?", "[" or "{" makes a wildcard word, and
// an unquoted, unescaped "{" becomes BRACE_MARK in the word's pattern copy. Blanks and tabs
// in front of the first word, and blanks, tabs and carriage returns behind the last, are cut
// off the text before it is read.
//
// The tail encoder: argv[1..] joined with single blanks. In a word, a run of blanks, tabs, line
// feeds and carriage returns stands inside double quotes, so it splits nothing (and a trailing
// one survives the trimming); an apostrophe or a double quote becomes \' or \", a literal
// quote; every other byte passes as it stands, so "*", "?", "[" and "{" still make a wildcard
// word and the escapes \", \' and \{ keep their meaning. A lead byte and the byte after it are
// copied as a unit and nothing is ever put between them (in Shift-JIS; in UTF-8 every byte
// passes as it stands). An empty word becomes "".
//
// Limit in Shift-JIS: a word that ends in a lone lead byte can only come back whole as the last
// word, where nothing follows the lead byte. Any other word would lose the byte behind it to
// the lead byte, so it is given a "/" as that byte instead: the word keeps its place and the
// other words are untouched, and a name with a trailing "/" never opens as a file. The run
// itself never gets so far (word_that_cannot_pass): such a word is mostly a UTF-8 name
// ("あ" ends in 0x82) given in Shift-JIS mode. In UTF-8 there is no such limit: every word
// comes back whole.
#pragma once

#include <cstddef>
#include <span>

#include "base/byte_buffer.hpp"
#include "base/text_encoding.hpp"

// Bytes that separate words: a blank, a tab or a line feed.
constexpr bool is_word_separator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Bytes cut off the front of the text.
constexpr bool is_trimmed_at_start(unsigned char c) {
    return c == ' ' || c == '\t';
}

// Bytes cut off the end of the text.
constexpr bool is_trimmed_at_end(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The characters that make an unquoted word a wildcard word.
constexpr bool is_wildcard_char(unsigned char c) {
    return c == '*' || c == '?' || c == '[' || c == '{';
}

constexpr bool is_quote(unsigned char c) {
    return c == '\'' || c == '"';
}

// The bytes that a backslash in front of them makes literal.
constexpr bool is_escapable(unsigned char c) {
    return is_quote(c) || c == '{';
}

// The bytes that the encoder puts inside quotes: they would split the word or be trimmed.
constexpr bool is_space_byte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Cuts the blanks and tabs off the front of text and the blanks, tabs and carriage returns off
// its end (writing a NUL there); returns where the words begin.
char* trim_argument_text(char* text);

// The first size of each copy of a word, and the least they grow by.
inline constexpr std::size_t word_first_size = 256;
inline constexpr std::size_t word_step = 128;

// The two copies of the word being read, always of the same length, written at the same
// offsets.
struct WordCopies {
    ByteBuffer word{word_first_size, word_step};     // the word as it is appended literally
    ByteBuffer pattern{word_first_size, word_step};  // BRACE_MARK for a brace opening a list
};

// Reads the word that starts at text (not a separator, not NUL) into both copies, terminated;
// returns the position behind it: the separator or NUL that ends it. wildcard tells whether an
// unquoted wildcard character made it a wildcard word.
const char* read_word(const char* text, WordCopies& copies, bool& wildcard, TextEncoding encoding);

// Bytes of the command tail for words, without a terminator.
std::size_t command_tail_length(std::span<char* const> words, TextEncoding encoding);

// Writes the command tail for words to out, which has room for command_tail_length(words)
// bytes; returns the position behind it. Writes no terminator.
char* write_command_tail(std::span<char* const> words, char* out, TextEncoding encoding);

// The first of words that the tail cannot carry whole (the limit above): in Shift-JIS, a word
// that is not the last and ends in a lone lead byte. Null when every word passes.
const char* word_that_cannot_pass(std::span<char* const> words, TextEncoding encoding);
