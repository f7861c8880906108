// The column-preserving stream converter.
#pragma once

#include <cstdio>

enum class ConvertResult { done, read_error };

// Derives the converter's lookup structures from the rule table. Call after build_rule_index
// and narrow_parentheses, before the first convert_stream.
void prepare_conversion();

// Reads input to its end and writes the converted text to standard output. A read error ends
// the stream and is reported in the result (the output converted so far is still handed to
// standard output); a write error ends the process through fatal_cant. Does not close input.
ConvertResult convert_stream(std::FILE* input);
