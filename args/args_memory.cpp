#include "args/args_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "convert/sjis.hpp"

namespace {

void write_raw(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(2, bytes, length);
        if (written < 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void args_fatal(const char* message) {
    write_raw("xargs: ", 7);
    write_raw(message, std::strlen(message));
    std::exit(1);
}

void* args_alloc(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) args_fatal("not enought mem\r\n");
    return block;
}

void* args_realloc(void* block, std::size_t size) {
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) args_fatal("not enought mem\r\n");
    return moved;
}

char* lower_ascii(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (is_sjis_lead(c) && p[1] != '\0') {
            ++p;
        } else if (c >= 'A' && c <= 'Z') {
            *p = static_cast<char>(c + 0x20);
        }
    }
    return text;
}
