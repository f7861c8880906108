// SPDX-License-Identifier: MIT
// The column bookkeeping of the reference converters, in its plainest form: the display
// columns read and written on the current line, and the pending run of blanks that brings the
// output back to the input's column when it ends.
#pragma once

#include <cstdint>
#include <string>

struct ReferenceColumns {
    std::int64_t in_column = 0;    // display columns of input taken on the current line
    std::int64_t out_column = 0;   // display columns written on the current line
    bool blank_pending = false;    // a run of blanks has been read and not written yet
    std::int64_t blank_start = 0;  // the output column at which the pending run began

    void start_run() {
        blank_pending = true;
        blank_start = out_column;
    }

    // Ends the pending run: writes to out the blanks that bring the output to the input column.
    void end_blank_run(std::string& out) {
        blank_pending = false;
        for (std::int64_t n = in_column - blank_start; n > 0; --n) {
            out += ' ';
            ++out_column;
        }
    }
};
