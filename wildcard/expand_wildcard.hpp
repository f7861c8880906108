// SPDX-License-Identifier: MIT
// Directory expansion: a wildcard word becomes the names of the files that match it.
#pragma once

#include "base/arg_vector.hpp"
#include "base/text_encoding.hpp"

// Appends to args the files that the pattern copy (BRACE_MARK for an alternative list) names,
// in directory order. Gives 0, or -1 when a component is malformed (nothing appended then).
// Writes into pattern while it works and restores it before it returns 0.
// The encoding says how the pattern and the names are read.
int expand_wildcard(char* pattern, ArgVector& args, TextEncoding encoding);
