/*
 * Scans the path once, tracking where its extension starts, then joins the part before it and the
 * new suffix in a block the caller must free.
 */
#include "args/config_name.hpp"

#include <cstring>

#include "args/args_memory.hpp"
#include "convert/sjis.hpp"

char* config_file_name(const char* path) {
    static constexpr char suffix[] = ".cfg";
    std::size_t length = std::strlen(path);
    std::size_t cut = length;  // the dot of the extension, or the end when there is none
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        // Reading path[i + 1] stays in bounds, since at the last byte it is the terminator.
        if (is_sjis_lead(c) && is_sjis_trail(static_cast<unsigned char>(path[i + 1]))) {
            ++i;
        } else if (c == '\\' || c == '/') {
            // Forgets a dot in a directory name: "a.b/prog" gives "a.b/prog.cfg", not "a.cfg".
            cut = length;
        } else if (c == '.') {
            cut = i;
        }
    }
    // sizeof suffix is 5, so the terminator is allocated and copied too.
    auto* name = static_cast<char*>(args_alloc(cut + sizeof suffix));
    std::memcpy(name, path, cut);
    std::memcpy(name + cut, suffix, sizeof suffix);
    return name;
}
