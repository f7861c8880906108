// SPDX-License-Identifier: MIT
// The argument vector that the argument layer builds, the walker appends to and the driver
// scans.
#pragma once

#include <cstddef>

struct ArgVector {
    char** entries;        // NUL-terminated strings; entry 0 is the program path
    std::size_t count;     // entries in use
    std::size_t capacity;  // entries allocated; after every append at least one is free
};

// The first capacity, and the least the capacity grows by.
inline constexpr std::size_t arg_vector_step = 128;

// An empty vector with room for arg_vector_step entries (args_alloc).
ArgVector make_arg_vector();

// Appends entry (owned by the vector from now on) and grows the array when no slot is left
// free for the terminating null entry: by half its capacity, at least arg_vector_step
// entries, so 128 becomes 256, then 384, 576, ..., and a vector of any length is built in
// linear time whatever the allocator does on a resize.
void append_entry(ArgVector& args, char* entry);

// Appends a new copy of bytes[0, length) with its terminator.
void append_copy(ArgVector& args, const char* bytes, std::size_t length);

// Releases the entries from first to the end and makes first the count again.
void drop_entries(ArgVector& args, std::size_t first);

// Completes the vector: a null entry behind the last one, the array shrunk to count + 1.
void finish_arg_vector(ArgVector& args);
