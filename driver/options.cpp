/*
 * Defines the option flags with the values that hold until an option changes them.
 */
#include "driver/options.hpp"

int opt_align = 1;
int opt_punct_align = 0;
int opt_wide_paren = 1;
const char* program_name = "colfit";
