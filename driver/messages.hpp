// The driver's built-in texts and the helpers that end the process with a message.
#pragma once

#include <cstddef>

inline constexpr const char* builtin_name = "colfit";
inline constexpr const char* version_text = "ver. 1.00";
inline constexpr const char* option_string = "/V12fhnp";

// Returns a new block of the given size; on exhaustion writes "<program_name>: memory exhausted."
// and ends the process with status 1.
void* xalloc(std::size_t size);

// Writes "<program_name>: can't <verb> `<object>'." to standard error and exits with status.
[[noreturn]] void fatal_cant(const char* verb, const char* object, int status);

// Writes the usage line to standard error; the caller then exits with status 1.
void print_usage();
