// The process-wide option flags, written while options are scanned and read by the converter.
#pragma once

extern int opt_align;        // re-space the text after runs of blanks
extern int opt_punct_align;  // also re-space behind the ideographic full stop and comma
extern int opt_wide_paren;   // full-width parentheses become " (" and ") " rather than "(" and ")"

// The text that begins the messages of xalloc and fatal_cant; never freed.
extern const char* program_name;
