#include "wildcard/expand_wildcard.hpp"

// Placeholder until the directory walker lands: no word yields names.
int expand_wildcard(char*, ArgVector&) { return 0; }
