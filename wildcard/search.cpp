/*
 * Presents a directory listing as a filtered first/next search: find_first opens the directory and
 * takes its first result from find_next, with the mask and listing kept in the record between
 * calls.
 */
#include "wildcard/search.hpp"

#include <cstring>

const char* find_first(char* spec, unsigned mask, SearchRecord& record) {
    record.mask = mask;
    // "/" is never the second byte of a double-byte character, so the last one ends the
    // directory part.
    char* last_separator = std::strrchr(spec, '/');
    bool opened;
    if (last_separator == nullptr) {
        opened = open_directory(record.listing, "");
    } else {
        const char kept = last_separator[1];
        last_separator[1] = '\0';
        opened = open_directory(record.listing, spec);
        last_separator[1] = kept;
    }
    return opened ? find_next(record) : nullptr;
}

const char* find_next(SearchRecord& record) {
    DirectoryEntry entry;
    while (read_directory(record.listing, entry)) {
        // With search_files, 0x01 & 0x10 is 0 and directories are skipped; search_all lets them
        // through.
        if (entry.is_directory && (record.mask & search_all) == 0) continue;
        record.attribute = entry.is_directory ? attribute_directory : 0;
        return entry.name;
    }
    return nullptr;
}
