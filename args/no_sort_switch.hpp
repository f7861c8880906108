// The no-sort switch: the environment variable XARGS can ask that the names of each wildcard
// word stay in directory order.
#pragma once

// Set by split_arguments from XARGS before the first word; read when a word's names are sorted.
extern bool no_sort_switch;

// Whether an XARGS value (null: the variable is not set) asks for no sorting: it contains
// "NO_SORT" anywhere, case-sensitive. Nothing else in the value counts.
bool xargs_asks_no_sort(const char* value);

// Sets no_sort_switch from the environment.
void read_no_sort_switch();
