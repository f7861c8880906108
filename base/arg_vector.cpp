// SPDX-License-Identifier: MIT
#include "base/arg_vector.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/fatal.hpp"

// Builds a heap array of owned strings whose appends leave a slot spare, so that finish_arg_vector
// can write the null entry before it resizes the array.
ArgVector make_arg_vector() {
    ArgVector args;
    args.entries = static_cast<char**>(args_alloc(arg_vector_step * sizeof(char*)));
    args.count = 0;
    args.capacity = arg_vector_step;
    return args;
}

void append_entry(ArgVector& args, char* entry) {
    args.entries[args.count++] = entry;
    if (args.count >= args.capacity) {
        args.capacity += std::max(arg_vector_step, args.capacity / 2);
        args.entries =
            static_cast<char**>(args_realloc(args.entries, args.capacity * sizeof(char*)));
    }
}

void append_copy(ArgVector& args, const char* bytes, std::size_t length) {
    auto* entry = static_cast<char*>(args_alloc(length + 1));
    std::memcpy(entry, bytes, length);
    entry[length] = '\0';
    append_entry(args, entry);
}

void drop_entries(ArgVector& args, std::size_t first) {
    for (std::size_t i = first; i < args.count; ++i) std::free(args.entries[i]);
    // A first beyond the end frees nothing and must not raise the count.
    args.count = std::min(args.count, first);
}

void finish_arg_vector(ArgVector& args) {
    args.entries[args.count] = nullptr;
    args.entries =
        static_cast<char**>(args_realloc(args.entries, (args.count + 1) * sizeof(char*)));
    // With 3 entries the capacity becomes 4, so a later append overwrites the null entry, grows
    // the array and needs finishing again.
    args.capacity = args.count + 1;
}
