// SPDX-License-Identifier: MIT
#include "tests/models/walker_model.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tests/models/matcher_model.hpp"

namespace {

namespace fs = std::filesystem;
using Byte = unsigned char;

bool lead(Byte c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool path_separator(Byte c) {
    return c == '/' || c == '\\';
}
bool walker_wildcard(Byte c) {
    return c == '*' || c == '?' || c == '[' || c == 0x7F;
}

Byte at(std::string_view text, std::size_t i) {
    return static_cast<Byte>(text[i]);
}

// The components of pattern, cut at every separator that is not the second byte of a
// double-byte character (a lead byte takes any byte after it).
std::vector<std::string> components_of(std::string_view pattern) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Byte c = at(pattern, i);
        if (lead(c) && i + 1 < pattern.size()) {
            parts.back() += pattern.substr(i, 2);
            ++i;
        } else if (path_separator(c)) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(c);
        }
    }
    return parts;
}

bool has_wildcard(std::string_view component) {
    for (std::size_t i = 0; i < component.size(); ++i) {
        const Byte c = at(component, i);
        if (lead(c) && i + 1 < component.size()) {
            ++i;
        } else if (walker_wildcard(c)) {
            return true;
        }
    }
    return false;
}

// One level of the walk from the directory prefix (as it is written in the names it yields):
// the components without a wildcard in front of the next one with a wildcard (or in front of
// the last one) join the directory text as written; the names of that directory are matched
// against the component, and the walk goes down the matching directories when more follows.
void walk(std::string prefix, const std::vector<std::string>& parts, std::size_t level,
          ModelExpansion& result) {
    while (level + 1 < parts.size() && !has_wildcard(parts[level])) {
        prefix += parts[level] + "/";
        ++level;
    }
    const bool last = level + 1 == parts.size();
    std::error_code error;
    fs::directory_iterator listing(prefix.empty() ? fs::path(".") : fs::path(prefix), error);
    if (error) return;
    for (const fs::directory_entry& entry : listing) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        const fs::file_status status = fs::status(entry.path(), error);
        if (error || status.type() == fs::file_type::not_found) continue;
        // The listing of the last component holds no directories: they never meet the
        // matcher there, so they cannot make the word malformed.
        const bool directory = fs::is_directory(status);
        if (last && directory) continue;
        const int matched = model_match(name, parts[level]);
        if (matched < 0) {
            result.malformed = true;
            return;
        }
        if (matched == 0) continue;
        if (last) {
            result.names.push_back(prefix + name);
        } else if (directory) {
            walk(prefix + name + "/", parts, level + 1, result);
            if (result.malformed) return;
        }
    }
}

}  // namespace

ModelExpansion model_expand(std::string_view pattern) {
    ModelExpansion result;
    walk("", components_of(pattern), 0, result);
    if (result.malformed) result.names.clear();
    std::sort(result.names.begin(), result.names.end(),
              [](const std::string& a, const std::string& b) {
                  return std::lexicographical_compare(
                      a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return static_cast<Byte>(x) < static_cast<Byte>(y); });
              });
    return result;
}

bool expansion_stays_home(std::string_view pattern) {
    // The directory part: everything before the last separator that precedes the first
    // wildcard character, read as the walker reads it (a double-byte character is no
    // separator).
    std::size_t directory_end = std::string_view::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Byte c = at(pattern, i);
        if (lead(c) && i + 1 < pattern.size()) {
            ++i;
        } else if (walker_wildcard(c)) {
            break;
        } else if (path_separator(c)) {
            directory_end = i;
        }
    }
    if (directory_end == std::string_view::npos) return true;  // the working directory itself
    if (path_separator(at(pattern, 0))) return false;          // from the root
    // Components "" and "." stay where they are, ".." climbs out, and any other name does not
    // exist in an empty directory, so nothing below it is ever listed.
    std::size_t start = 0;
    while (start <= directory_end) {
        std::size_t stop = start;
        while (stop < directory_end) {
            const Byte c = at(pattern, stop);
            if (lead(c) && stop + 1 < pattern.size()) {
                stop += 2;
            } else if (path_separator(c)) {
                break;
            } else {
                ++stop;
            }
        }
        std::string_view component = pattern.substr(start, stop - start);
        if (component == "..") return false;
        if (!component.empty() && component != ".") return true;
        start = stop + 1;
    }
    return true;
}
