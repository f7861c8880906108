// SPDX-License-Identifier: MIT
// The directory walk stated once more, independently of expand_wildcard and the host's search:
// which files a wildcard word names in a real tree, found with std::filesystem and the matcher
// model. The tests and the fuzz targets hold the walker against it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ModelExpansion {
    bool malformed = false;          // a component of the word is a malformed pattern
    std::vector<std::string> names;  // the names the word yields, sorted by unsigned bytes
};

// Expands pattern (a pattern copy: 0x7F opens a list of alternatives) from the working
// directory. Components up to the first one with a wildcard ("*", "?", "[" or 0x7F) are the
// directory text, kept as written with "/" for every separator; from there each component is
// matched against the names of the directory reached so far ("." and names beginning with "."
// never match), directories for the components with more path behind them and other files for
// the last one, symbolic links followed and entries that cannot be examined left out.
ModelExpansion model_expand(std::string_view pattern);

// Whether expanding pattern from an empty working directory lists nothing but that
// directory: its directory part before the first wildcard is relative and does not climb out
// through "..". Such a word finds nothing and stays literal.
bool expansion_stays_home(std::string_view pattern);
