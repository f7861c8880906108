// SPDX-License-Identifier: MIT
// The printable rendering of bytes for failure messages; apart from the process runner, so
// that the tests built for Windows have it too.
#include <cstdio>

#include "tests/support/show_bytes.hpp"

std::string show_bytes(std::string_view bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}
