// The order of the names that one wildcard word yields: ascending by unsigned byte values.
#pragma once

#include <cstddef>

#include "args/arg_vector.hpp"

// Whether name a sorts before name b: the first differing byte, taken as unsigned, decides,
// and a name that is a prefix of the other comes first. So a name with a double-byte
// character sorts after every ASCII name with the same beginning.
bool name_before(const char* a, const char* b);

// Sorts the entries from first to the end of the vector, and only those; equal names all
// stay, in no fixed order.
void sort_names(ArgVector& args, std::size_t first);
