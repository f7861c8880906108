// The host's directory listing: the entries of one directory, one at a time, each with
// whether it is a directory (symbolic links followed).
#pragma once

#include <dirent.h>

// An open directory stream, closed when the listing goes.
struct DirectoryListing {
    DIR* stream = nullptr;

    DirectoryListing() = default;
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
};

struct DirectoryEntry {
    const char* name;   // as the host reports it; valid until the next read of the listing
    bool is_directory;  // of the entry itself or, for a symbolic link, of what it points to
};

// Starts listing path ("" for the current directory), closing what the listing held before.
// False when the directory cannot be opened for reading.
bool open_directory(DirectoryListing& listing, const char* path);

// The next entry, "." and ".." included; entries that cannot be examined (a dangling or
// looping symbolic link) are left out. False at the end of the listing, after a read error,
// and when no directory is open.
bool read_directory(DirectoryListing& listing, DirectoryEntry& entry);
