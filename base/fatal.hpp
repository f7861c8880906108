// SPDX-License-Identifier: MIT
// The helpers that end the process with a message, in their two families, and the text that
// begins the conversion side's messages.
//
// The conversion side writes formatted lines through the standard error stream:
// "<program_name>: memory exhausted." and "<program_name>: can't <verb> `<object>'.". The
// argument layer writes "xargs: " and its message unformatted, in the bytes given, through the
// unbuffered standard error stream (one write each, no formatting, no newline translation on
// a host whose streams are binary).
#pragma once

#include <cstddef>

// The text that begins the messages of xalloc and fatal_cant: the driver sets it once the
// arguments are built; never freed.
extern const char* program_name;

// A new block of size bytes; on exhaustion "<program_name>: memory exhausted." and status 1.
void* xalloc(std::size_t size);

// Writes "<program_name>: can't <verb> `<object>'." to standard error and exits with status.
// With a reason, the line is "<program_name>: can't <verb> `<object>' <reason>.".
[[noreturn]] void fatal_cant(const char* verb, const char* object, int status,
                             const char* reason = nullptr);

// Writes "xargs: " and the message to standard error and ends the process with status 1.
[[noreturn]] void args_fatal(const char* message);

// Ends the process with the argument layer's memory message, "xargs: not enought mem", and
// status 1.
[[noreturn]] void args_out_of_memory();

// A new block of size bytes; "xargs: not enought mem" and status 1 when there is no memory.
void* args_alloc(std::size_t size);

// Resizes block to size bytes, contents kept; the same fatal exit on failure.
void* args_realloc(void* block, std::size_t size);
