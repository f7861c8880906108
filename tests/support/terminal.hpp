// SPDX-License-Identifier: MIT
// A pseudo terminal for the tests that need one, or the reason there is none: a chroot or a
// container may have no /dev/pts, and the tests then skip with that reason instead of failing.
#pragma once

#include <string>

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string missing;  // why there is no terminal; empty when both ends are open

    // Opens both ends; what is typed is not shown back, and newlines pass as they are.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
};
