// SPDX-License-Identifier: MIT
// The column-preserving stream converter: one input stream converted onto standard output.
#pragma once

#include <cstdio>

#include "convert/converter.hpp"

enum class ConvertResult {
    done,         // the input was read to its end and everything was handed to standard output
    read_error,   // reading failed; the output converted up to it was handed over
    write_error,  // standard output refused a write; the conversion stopped there
};

// Reads input to its end and writes the converted text to standard output with tables (in
// their encoding) under settings. Failures are reported in the
// result, never by ending the process; the caller says what they mean. Does not close input.
// The input is read through the host's read_input, the output written through its
// write_output, in blocks of 64 KB. With by_line (text typed at a terminal, or read by
// someone watching one) each line is handed over as soon as it is whole; otherwise the text
// moves in whole blocks.
ConvertResult convert_stream(std::FILE* input, bool by_line, const ConversionTables& tables,
                             const ConvertSettings& settings);
