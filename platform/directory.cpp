#include "platform/directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>

DirectoryListing::~DirectoryListing() {
    // closedir also releases the descriptor; nothing useful can be done about its failure.
    if (stream != nullptr) closedir(stream);
}

bool open_directory(DirectoryListing& listing, const char* path) {
    if (listing.stream != nullptr) closedir(listing.stream);
    listing.stream = opendir(*path == '\0' ? "." : path);
    return listing.stream != nullptr;
}

bool read_directory(DirectoryListing& listing, DirectoryEntry& entry) {
    if (listing.stream == nullptr) return false;
    while (const dirent* found = readdir(listing.stream)) {
        entry.name = found->d_name;
        // The kind that the listing reports saves a status call per entry; a symbolic link,
        // or a file system that does not report kinds, needs one (which follows links).
        if (found->d_type != DT_LNK && found->d_type != DT_UNKNOWN) {
            entry.is_directory = found->d_type == DT_DIR;
            return true;
        }
        struct stat status;
        if (fstatat(dirfd(listing.stream), found->d_name, &status, 0) != 0) continue;
        entry.is_directory = S_ISDIR(status.st_mode);
        return true;
    }
    return false;
}
