/*
 * Asks isatty, so a bad descriptor also counts as no terminal.
 */
#include "platform/terminal.hpp"

#include <unistd.h>

bool is_terminal(int fd) {
    return isatty(fd) == 1;
}
