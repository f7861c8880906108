/*
 * Writes the driver's messages to standard error; xalloc and fatal_cant end the process on
 * failure, so callers need no error path.
 */
#include "driver/messages.hpp"

#include <cstdio>
#include <cstdlib>

#include "driver/options.hpp"

void* xalloc(std::size_t size) {
    // malloc(0) may return null, which would pass for exhaustion.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        std::fprintf(stderr, "%s: memory exhausted.\n", program_name);
        std::exit(1);
    }
    return block;
}

void fatal_cant(const char* verb, const char* object, int status) {
    std::fprintf(stderr, "%s: can't %s `%s'.\n", program_name, verb, object);
    std::exit(status);
}

void print_usage() {
    std::fprintf(stderr, "usage: %s [-/V12fhnp] file...\n", builtin_name);
}
