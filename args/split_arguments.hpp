// The argument splitter: cuts the argument text into words (the syntax is word_reader's), has
// every wildcard word expanded and builds the argument vector that the driver scans.
//
// The text ends at its first NUL; a carriage return inside it is an ordinary byte. The rule
// that a carriage return ends the argument text belongs to the configuration text and is
// applied where that text is joined with the command tail (assemble_argument_text), because
// a carriage return from the command line is a byte of a word (file names may hold one).
#pragma once

#include "args/arg_vector.hpp"

// Splits text (modifiable: terminators are written into it; the caller releases it) and
// returns the completed vector. Leading blanks and tabs, and trailing blanks, tabs and
// carriage returns, are cut off first. Entry 0 is entry0 lower-cased in place by lower_ascii,
// then one entry per word: a wildcard word is replaced by the names that expand_wildcard
// appends for it, sorted by unsigned bytes unless no_sort_switch (read from XARGS first) is
// set, or, when it appends none, by its literal copy, as is every other word. A null entry
// follows the last one and the array holds exactly count + 1 entries. The array and entries 1
// to count - 1 come from args_alloc; the program keeps them for the whole run, while an
// in-process caller (a test, a fuzzer) may release them with free.
ArgVector split_arguments(char* text, char* entry0);
