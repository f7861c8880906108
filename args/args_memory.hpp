// The argument layer's shared services: allocate-or-die, its fatal exit, and case folding.
#pragma once

#include <cstddef>

// The byte that stands, in a word's pattern copy, for an opening brace that starts a list of
// alternatives.
inline constexpr unsigned char BRACE_MARK = 0x7F;

// Writes "xargs: " and the message raw to descriptor 2 and ends the process with status 1.
[[noreturn]] void args_fatal(const char* message);

// A new block of size bytes; "xargs: not enought mem" and status 1 when there is no memory.
void* args_alloc(std::size_t size);

// Resizes block to size bytes, contents kept; the same fatal exit on failure.
void* args_realloc(void* block, std::size_t size);

// Lower-cases the ASCII letters of text in place, stepping over double-byte characters
// (a lead byte and the byte after it, when that is not NUL); returns text.
char* lower_ascii(char* text);
