/*
 * Wraps the C allocator so that a caller gets a block or the process ends, and folds ASCII case in
 * Shift-JIS text.
 */
#include "args/args_memory.hpp"

#include <cstdlib>

#include "convert/sjis.hpp"
#include "platform/raw_write.hpp"

void args_fatal(const char* message) {
    write_raw(2, "xargs: ");
    write_raw(2, message);
    std::exit(1);
}

void* args_alloc(std::size_t size) {
    // malloc(0) may return null, which would be taken for lack of memory.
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
        // A trail byte can equal an ASCII capital, so 0x83 0x41 stays as it is. Without the NUL
        // test, a final lead byte would carry the loop past the terminator.
        if (is_sjis_lead(c) && p[1] != '\0') {
            ++p;
        } else if (c >= 'A' && c <= 'Z') {
            *p = static_cast<char>(c + 0x20);
        }
    }
    return text;
}
