// The argument vector that the argument layer builds and the driver scans.
#pragma once

#include <cstddef>

struct ArgVector {
    char** entries;        // NUL-terminated strings; entry 0 is the program path
    std::size_t count;     // entries in use
    std::size_t capacity;  // entries allocated; after every append at least one is free
};

inline constexpr std::size_t arg_vector_step = 128;

// An empty vector with room for arg_vector_step entries.
ArgVector make_arg_vector();

// Appends entry (owned by the vector from now on) and grows the array when no slot is left
// free for the terminating null entry.
void append_entry(ArgVector& args, char* entry);

// Appends a new copy of bytes[0, length) with its terminator.
void append_copy(ArgVector& args, const char* bytes, std::size_t length);
