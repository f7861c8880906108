/*
 * Grows a malloc-family block on demand and keeps its text terminated. Both reserve functions
 * count the terminator in the space they need, and an append reserves before it writes. Allocation
 * failure ends the process, so no function reports one.
 */
#include "args/arg_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "args/args_memory.hpp"

ArgText make_arg_text() {
    ArgText text;
    text.bytes = static_cast<char*>(args_alloc(arg_text_step));
    text.bytes[0] = '\0';
    text.size = arg_text_step;
    text.fill = 0;
    return text;
}

void reserve_arg_text(ArgText& text, std::size_t more) {
    std::size_t needed = text.fill + more + 1;
    if (needed <= text.size) return;
    // With 256 bytes held, a need of 300 gives max(300, 512) = 512, and a need of 1000 gives 1000.
    text.size = std::max(needed, text.size + std::max(arg_text_step, text.size));
    text.bytes = static_cast<char*>(args_realloc(text.bytes, text.size));
}

void reserve_arg_text_exactly(ArgText& text, std::size_t more) {
    std::size_t needed = text.fill + more + 1;
    if (needed <= text.size) return;
    text.size = needed;
    text.bytes = static_cast<char*>(args_realloc(text.bytes, text.size));
}

void append_arg_text(ArgText& text, const char* bytes, std::size_t length) {
    reserve_arg_text(text, length);
    // The target is computed after the reserve, which may have moved the block; for the same
    // reason bytes must not point into this buffer.
    std::memcpy(text.bytes + text.fill, bytes, length);
    text.fill += length;
    text.bytes[text.fill] = '\0';
}

void release_arg_text(ArgText& text) {
    std::free(text.bytes);
    text.bytes = nullptr;
    text.size = 0;
    text.fill = 0;
}
