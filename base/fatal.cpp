// SPDX-License-Identifier: MIT
#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* program_name = "colfit";

void* xalloc(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        std::fprintf(stderr, "%s: memory exhausted.\n", program_name);
        std::exit(1);
    }
    return block;
}

void fatal_cant(const char* verb, const char* object, int status, const char* reason) {
    if (reason == nullptr) {
        std::fprintf(stderr, "%s: can't %s `%s'.\n", program_name, verb, object);
    } else {
        std::fprintf(stderr, "%s: can't %s `%s' %s.\n", program_name, verb, object, reason);
    }
    std::exit(status);
}

namespace {

// Standard error is never fully buffered, so each write goes to the host at once and needs no
// memory: this also runs when the heap is exhausted.
void write_unformatted(const char* text) {
    std::fwrite(text, 1, std::strlen(text), stderr);
}

}  // namespace

void args_fatal(const char* message) {
    write_unformatted("xargs: ");
    write_unformatted(message);
    std::exit(1);
}

void args_out_of_memory() {
    args_fatal("not enought mem\r\n");
}

void* args_alloc(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) args_out_of_memory();
    return block;
}

void* args_realloc(void* block, std::size_t size) {
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) args_out_of_memory();
    return moved;
}
