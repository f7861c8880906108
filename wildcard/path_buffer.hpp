// The walker's path buffer: one growing byte string shared by every level of one word's
// expansion. It grows through the argument layer's allocator, so running out of memory ends
// the run with that layer's message, and it is never written past its end.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "args/args_memory.hpp"

struct PathBuffer {
    char* bytes;  // always NUL-terminated at length
    std::size_t length = 0;
    std::size_t capacity;  // bytes allocated, the terminator's included

    explicit PathBuffer(std::size_t initial)
        : bytes(static_cast<char*>(args_alloc(initial + 1))), capacity(initial + 1) {
        bytes[0] = '\0';
    }
    ~PathBuffer() { std::free(bytes); }
    PathBuffer(const PathBuffer&) = delete;
    PathBuffer& operator=(const PathBuffer&) = delete;

    const char* c_str() const { return bytes; }
    char* data() { return bytes; }

    void truncate(std::size_t new_length) {
        length = new_length;
        bytes[length] = '\0';
    }

    void append(std::string_view text) {
        if (length + text.size() + 1 > capacity) {
            std::size_t grown = capacity * 2;
            if (grown < length + text.size() + 1) grown = length + text.size() + 1;
            bytes = static_cast<char*>(args_realloc(bytes, grown));
            capacity = grown;
        }
        std::memcpy(bytes + length, text.data(), text.size());
        length += text.size();
        bytes[length] = '\0';
    }

    void push(char c) { append(std::string_view(&c, 1)); }
};
