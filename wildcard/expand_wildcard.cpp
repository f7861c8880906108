// SPDX-License-Identifier: MIT
#include "wildcard/expand_wildcard.hpp"

#include <cstring>
#include <string_view>

#include "base/byte_buffer.hpp"
#include "base/bytes.hpp"
#include "base/fatal.hpp"
#include "platform/host.hpp"
#include "wildcard/match_wildcard.hpp"

namespace {

constexpr std::size_t no_wildcard = static_cast<std::size_t>(-1);

bool is_separator(unsigned char c) {
    return c == '/' || c == '\\';
}

bool is_wildcard(unsigned char c) {
    return c == '*' || c == '?' || c == '[' || c == BRACE_MARK;
}

// Appends the entry prefix + name, allocated at its exact size.
void append_name(ArgVector& args, const ByteBuffer& path, std::size_t prefix_end,
                 const char* name) {
    const std::size_t name_length = std::strlen(name);
    auto* entry = static_cast<char*>(args_alloc(prefix_end + name_length + 1));
    std::memcpy(entry, path.c_str(), prefix_end);
    std::memcpy(entry + prefix_end, name, name_length + 1);
    append_entry(args, entry);
}

// After a listing has given its last name: a failure of the host ends the run. directory holds
// the directory that was listed.
void listing_ended(const SearchRecord& record, const ByteBuffer& directory) {
    switch (record.failure) {
        case SearchFailure::none:
            return;
        case SearchFailure::no_memory:
            args_out_of_memory();
        case SearchFailure::failed:
            fatal_cant("list", directory.length() == 0 ? "." : directory.c_str(), 1);
    }
}

// One level of the walk: lists the directory in front of the first component of pattern
// that holds a wildcard and matches its names against that component. path holds, up to
// write_at, the directories that the levels above have descended into.
//
// Host rules: the directory text of the word keeps its letter case, and names keep the case
// that the host reports, so every entry names the file that was found; every separator that
// the walker takes ("\" or "/") is written as "/", the one the host knows. A level gathers the
// directories it descends into and ends its listing before the first descent, so the walk
// holds one directory open at a time however deep the word goes. A directory that cannot be
// listed for want of memory ends the run with the argument layer's memory message, and one
// that cannot be listed for another reason than its absence or its mode (no descriptor left,
// an I/O error) with "can't list" and the directory: a word must not yield fewer names than
// the tree holds while the run goes on as if it had not.
int expand_level(char* pattern, ByteBuffer& path, std::size_t write_at, ArgVector& args,
                 TextEncoding encoding) {
    // Copy the directory text and the literal start of the component with the first wildcard.
    path.set_length(write_at);
    char* component = pattern;              // where that component begins in pattern
    std::size_t prefix_end = write_at;      // in path, behind the last separator before it
    std::size_t wildcard_at = no_wildcard;  // in path, where its first wildcard went
    bool dot_seen = false;                  // a "." behind the first wildcard, in the component
    char* scan = pattern;
    while (*scan != '\0') {
        const auto c = static_cast<unsigned char>(*scan);
        if (starts_pair(encoding, c) && scan[1] != '\0') {
            // Neither byte of a double-byte character is a separator or a wildcard.
            if (wildcard_at == no_wildcard) path.append(std::string_view(scan, 2));
            scan += 2;
        } else if (wildcard_at != no_wildcard) {
            // The rest of the component only tells whether the search path needs its ".".
            if (is_separator(c)) break;
            if (c == '.') dot_seen = true;
            ++scan;
        } else if (is_wildcard(c)) {
            wildcard_at = path.length();
            ++scan;
        } else if (is_separator(c) || (c == ':' && host_has_drive_letters)) {
            path.push(c == ':' || host_keeps_separators ? *scan : '/');
            ++scan;
            component = scan;
            prefix_end = path.length();
        } else {
            path.push(*scan);
            ++scan;
        }
    }
    char* const separator_at = scan;
    const char separator = *scan;

    // The search path: what is copied, with "*.*" or "*" from the first wildcard on.
    if (wildcard_at != no_wildcard) {
        path.set_length(wildcard_at);
        path.append(dot_seen ? "*.*" : "*");
    }
    const unsigned mask = separator != '\0' ? search_all : search_files;
    SearchRecord record;
    const char* name = find_first(path.data(), prefix_end, mask, record);
    path.set_length(prefix_end);
    if (name == nullptr) {
        listing_ended(record, path);
        return 0;
    }

    *separator_at = '\0';  // the component now ends where its separator stood
    int result = 0;
    ByteBuffer subdirectories(64, 64);  // the matching ones, each name followed by a NUL
    for (; name != nullptr; name = find_next(record)) {
        if (name[0] == '.') continue;  // ".", ".." and hidden names never match
        const int matched = match_wildcard(name, component, encoding);
        if (matched < 0) {
            result = -1;
            break;
        }
        if (matched == 0) continue;
        if (separator == '\0') {
            append_name(args, path, prefix_end, name);
        } else if ((record.attribute & attribute_directory) != 0) {
            subdirectories.append(name);
            subdirectories.push('\0');
        }
    }
    if (result == 0) listing_ended(record, path);
    end_search(record);

    for (std::size_t at = 0; result == 0 && at < subdirectories.length();) {
        const std::string_view subdirectory(subdirectories.c_str() + at);
        at += subdirectory.size() + 1;
        path.set_length(prefix_end);
        path.append(subdirectory);
        path.push(host_keeps_separators ? separator : '/');
        if (expand_level(separator_at + 1, path, path.length(), args, encoding) != 0) result = -1;
    }
    *separator_at = separator;
    return result;
}

}  // namespace

int expand_wildcard(char* pattern, ArgVector& args, TextEncoding encoding) {
    // The walker's path, shared by every level of the word's expansion.
    ByteBuffer path(std::strlen(pattern) + 130, std::strlen(pattern) + 130);
    return expand_level(pattern, path, 0, args, encoding);
}
