// SPDX-License-Identifier: MIT
// The program entry: builds the arguments, scans the options into the option flags, prepares
// the rules and converts every input onto standard output. The driver alone turns failures
// into messages and the exit status.
#pragma once

inline constexpr const char* builtin_name = "colfit";
inline constexpr const char* version_text = "ver. 1.00";
inline constexpr const char* option_string = "/V12fhnp";

// The option flags, written while the options are scanned; the converter's settings are filled
// from them.
extern int opt_align;        // re-space the text after runs of blanks
extern int opt_punct_align;  // also re-space behind the ideographic full stop and comma
extern int opt_wide_paren;   // full-width parentheses become " (" and ") " rather than "(" and ")"

// Writes the usage line to standard error; the caller then exits with status 1.
void print_usage();

int colfit_main(int argc, char** argv);
