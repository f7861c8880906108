// The command tail on a host whose words arrive already split by the shell: argv[1..] joined
// with single blanks, each word written so that the argument splitter takes it back as
// exactly that one word.
//
// In a word, a run of blanks, tabs, line feeds and carriage returns stands inside double
// quotes, so it splits nothing (and a trailing one survives the splitter's trimming); an
// apostrophe or a double quote becomes \' or \", a literal quote; every other byte passes as
// it stands, so "*", "?", "[" and "{" still make a wildcard word and the splitter's escapes
// \", \' and \{ keep their meaning. A lead byte and the byte after it are copied as a unit
// and nothing is ever put between them. An empty word becomes "".
//
// Limit: a word that ends in a lone lead byte can only come back whole as the last word, where
// nothing follows the lead byte. Any other word would lose the byte behind it to the lead
// byte, so it is given a "/" as that byte instead: the word keeps its place and the other
// words are untouched, and a name with a trailing "/" never opens as a file.
#pragma once

#include <cstddef>
#include <span>

// Bytes of the command tail for words, without a terminator.
std::size_t command_tail_length(std::span<char* const> words);

// Writes the command tail for words to out, which has room for command_tail_length(words)
// bytes; returns the position behind it. Writes no terminator.
char* write_command_tail(std::span<char* const> words, char* out);
