// SPDX-License-Identifier: MIT
// The option scanner: one option character per call, -1 when the options end.
#pragma once

extern int option_index;   // next word of the vector to scan; afterwards the first operand
extern int option_pos;     // next character inside the word at option_index (1: after the "-")
extern int option_errors;  // diagnostics are written while nonzero
extern int option_char;    // the option character examined last, valid or not
extern char* option_arg;   // argument of an option that takes one, else null

// Returns the option character found, '?' after an error (its diagnostic already written to
// descriptor 2), or -1 when no options remain. argv[0] is read only when argc > 0.
int get_option(int argc, char* const* argv, const char* options);
