// SPDX-License-Identifier: MIT
// The argument splitter: cuts the argument text into words (the syntax is word_syntax's), has
// every wildcard word expanded, sorts the names each word yields unless XARGS asks otherwise,
// and builds the argument vector that the driver scans.
//
// The text ends at its first NUL; a carriage return inside it is an ordinary byte. The rule
// that a carriage return ends the argument text belongs to the configuration text and is
// applied where that text is joined with the command tail (assemble_argument_text), because
// a carriage return from the command line is a byte of a word (file names may hold one).
#pragma once

#include <cstddef>

#include "base/arg_vector.hpp"
#include "base/text_encoding.hpp"

// Splits text (modifiable: terminators are written into it; the caller releases it) and
// returns the completed vector. Leading blanks and tabs, and trailing blanks, tabs and
// carriage returns, are cut off first. Entry 0 is entry0 itself, unchanged, then one entry per
// word: a wildcard word is replaced by the names that expand_wildcard appends for it, sorted by
// unsigned bytes unless no_sort_switch (read from XARGS first) is set, or, when it yields none
// or its pattern is malformed, by its literal copy, as is every other word. A null entry follows
// the last one and the array holds exactly count + 1 entries. The array and entries 1 to count - 1
// come from args_alloc; the program keeps them for the whole run, while an in-process caller (a
// test, a fuzzer) may release them with free.
// The encoding says how words are read and how the names of wildcard words are matched.
ArgVector split_arguments(char* text, char* entry0, TextEncoding encoding);

// Lower-cases the ASCII letters of text in place, stepping over double-byte characters
// (in Shift-JIS, a lead byte and the byte after it, when that is not NUL); returns text. The
// program's path goes through it on hosts whose file names ignore case.
char* lower_ascii(char* text, TextEncoding encoding);

// The no-sort switch: set by split_arguments from XARGS before the first word; read when a
// word's names are sorted.
extern bool no_sort_switch;

// Whether an XARGS value (null: the variable is not set) asks for no sorting: it contains
// "NO_SORT" anywhere, case-sensitive. Nothing else in the value counts.
bool xargs_asks_no_sort(const char* value);

// Sets no_sort_switch from the environment.
void read_no_sort_switch();

// Whether name a sorts before name b: the first differing byte, taken as unsigned, decides,
// and a name that is a prefix of the other comes first. So a name with a double-byte
// character sorts after every ASCII name with the same beginning.
bool name_before(const char* a, const char* b);

// Sorts the entries from first to the end of the vector, and only those; equal names all
// stay, in no fixed order.
void sort_names(ArgVector& args, std::size_t first);
