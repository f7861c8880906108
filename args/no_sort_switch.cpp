/*
 * Searches an environment value for a substring and keeps the answer in a global flag.
 */
#include "args/no_sort_switch.hpp"

#include <cstdlib>
#include <cstring>

bool no_sort_switch = false;

bool xargs_asks_no_sort(const char* value) {
    return value != nullptr && std::strstr(value, "NO_SORT") != nullptr;
}

void read_no_sort_switch() {
    // Assigns either way, so a repeated call can also clear the flag.
    no_sort_switch = xargs_asks_no_sort(std::getenv("XARGS"));
}
