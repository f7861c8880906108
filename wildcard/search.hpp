// The directory search that the walker lists a directory with: find_first starts a search
// over the directory that a search spec names, find_next goes on with it.
#pragma once

#include "platform/directory.hpp"

// Attribute masks: the last component of a word yields files only; where more path follows,
// directories are wanted too.
inline constexpr unsigned search_files = 0x01;
inline constexpr unsigned search_all = 0x10;

// The attribute bit of a directory.
inline constexpr unsigned char attribute_directory = 0x10;

// One search in progress; each level of the walker has its own.
struct SearchRecord {
    DirectoryListing listing;     // the directory being listed
    unsigned mask = 0;            // search_files or search_all
    unsigned char attribute = 0;  // of the entry last reported: attribute_directory or 0
};

// Starts listing the directory that spec names up to its last "/" (the current directory
// when it holds none); spec is written to while the directory is opened and restored before
// the call returns. Gives the first entry's name, or null when the directory cannot be read
// or has no entry for the mask. With search_files only entries that are not directories are
// reported, with search_all every entry; symbolic links are followed, and an entry that cannot
// be examined is left out. The name part of the spec is not looked at: every name is
// reported, for the caller to judge. "." and ".." are reported too.
const char* find_first(char* spec, unsigned mask, SearchRecord& record);

// The next entry of the search, or null when it is exhausted. A name given earlier stays
// valid until this call.
const char* find_next(SearchRecord& record);
