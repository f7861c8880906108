#include "args/sort_names.hpp"

#include <algorithm>
#include <cstring>

// strcmp compares the bytes as unsigned char.
bool name_before(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

void sort_names(ArgVector& args, std::size_t first) {
    std::sort(args.entries + first, args.entries + args.count, name_before);
}
