// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>

std::string shown(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

void property_failed(const char* what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "\n*** property broken: %s\n", what);
    if (!expected.empty() || !actual.empty()) {
        std::size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
        std::fprintf(stderr, "    expected (%zu bytes): %s\n", expected.size(),
                     shown(expected.substr(0, 512)).c_str());
        std::fprintf(stderr, "    actual   (%zu bytes): %s\n", actual.size(),
                     shown(actual.substr(0, 512)).c_str());
        std::fprintf(stderr, "    first difference at byte %zu\n", at);
    }
    std::abort();
}
