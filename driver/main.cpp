// SPDX-License-Identifier: MIT
#include "driver/entry.hpp"

// Passes the arguments on; colfit_main's result becomes the exit status.
int main(int argc, char** argv) {
    return colfit_main(argc, argv);
}
