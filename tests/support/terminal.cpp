// SPDX-License-Identifier: MIT
#include "tests/support/terminal.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Opens both ends of a pseudo terminal in turn, records in missing the first step that fails, and
// leaves the closing of whatever was opened to the destructor.
PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        missing = std::string("no pseudo terminal can be opened (") + std::strerror(errno) + ")";
        return;
    }
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        missing = std::string("the terminal end ") +
                  (name != nullptr ? name : "of a pseudo terminal") + " cannot be opened (" +
                  std::strerror(errno) + ")";
        return;
    }
    termios mode;
    if (tcgetattr(slave, &mode) == 0) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);   // what is typed is not shown back
        mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR);  // newlines reach the other end as they are
        tcsetattr(slave, TCSANOW, &mode);
    }
}

PseudoTerminal::~PseudoTerminal() {
    // Both descriptors start at -1, so an end that the constructor did not open is skipped.
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
}
