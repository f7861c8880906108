#include "platform/program_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "args/args_memory.hpp"

namespace {

char* copy_text(const char* text) {
    std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(args_alloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

char* program_path(const char* argv0) {
    // readlink does not say how long the target is; a result that fills the buffer may have
    // been cut, so the buffer grows until the target fits with room to spare.
    std::size_t size = 256;
    auto* path = static_cast<char*>(args_alloc(size));
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path, size);
        if (length <= 0) break;
        if (static_cast<std::size_t>(length) < size) {
            path[length] = '\0';
            return path;
        }
        size *= 2;
        path = static_cast<char*>(args_realloc(path, size));
    }
    std::free(path);
    return copy_text(argv0 != nullptr ? argv0 : "");
}
