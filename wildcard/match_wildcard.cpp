// SPDX-License-Identifier: MIT
#include "wildcard/match_wildcard.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "base/bytes.hpp"
#include "base/euc_jp.hpp"
#include "base/utf8.hpp"

unsigned read_char(const unsigned char*& at, TextEncoding encoding) {
    if (encoding == TextEncoding::utf8) {
        const Utf8Char c = read_utf8_terminated(at);
        at += c.length;
        return c.status == Utf8Status::valid ? static_cast<unsigned>(c.code)
                                             : utf8_byte_code + at[-1];
    }
    if (encoding == TextEncoding::euc_jp) {
        const EucJpChar c = read_euc_jp_terminated(at);
        unsigned code = 0;
        for (int i = 0; i < c.length; ++i) code = code * 256 + *at++;
        return code;
    }
    unsigned code = at[0];
    if (is_sjis_lead(at[0]) && is_sjis_trail(at[1])) {
        code = code * 256 + at[1];
        at += 2;
    } else {
        at += 1;
    }
    return code;
}

namespace {

using Byte = unsigned char;

// How one pattern element came out against the name.
enum class Step { matched, failed, malformed };

// "?", classes, lists and a star's run all stop at a "." and at the end of the name.
bool at_part_end(const Byte* name) {
    return *name == '\0' || *name == '.';
}

// "[": one name character against the members of a class. Every member is read, so a
// malformed class is found even after a member has matched.
Step match_class(const Byte*& name, const Byte*& pattern, TextEncoding encoding) {
    if (at_part_end(name)) return Step::failed;
    ++pattern;
    const bool negated = *pattern == '^';
    if (negated) ++pattern;
    const unsigned code = fold_ascii(read_char(name, encoding));
    bool member_matched = false;
    // The first member is read before any test for "]": "[]]" and "[^]]" hold a "]".
    do {
        if (*pattern == '\0' || *pattern == '.') return Step::malformed;
        const unsigned low = read_char(pattern, encoding);
        unsigned high = low;
        if (*pattern == '-' && pattern[1] != ']') {
            ++pattern;
            if (*pattern == '\0' || *pattern == '.') return Step::malformed;
            high = read_char(pattern, encoding);
        }
        if (fold_ascii(low) <= code && code <= fold_ascii(high)) member_matched = true;
    } while (*pattern != ']');
    if (member_matched == negated) return Step::failed;
    ++pattern;
    return Step::matched;
}

// BRACE_MARK: the longest alternative that matches at the name position wins, and the shorter
// ones are not tried again later. Every alternative holds at least one character, and the whole
// list is read.
Step match_list(const Byte*& name, const Byte*& pattern, TextEncoding encoding) {
    if (at_part_end(name)) return Step::failed;
    const Byte* const base = name;
    const Byte* best_end = base;
    ++pattern;
    for (;;) {
        const Byte* alternative_end = base;  // name position behind what the alternative matched
        bool alternative_matches = true;
        do {
            if (*pattern == '\0' || *pattern == '.') return Step::malformed;
            const unsigned wanted = fold_ascii(read_char(pattern, encoding));
            if (alternative_matches && (*alternative_end == '\0' ||
                                        fold_ascii(read_char(alternative_end, encoding)) != wanted))
                alternative_matches = false;
        } while (*pattern != ',' && *pattern != '}');
        if (alternative_matches && alternative_end > best_end) best_end = alternative_end;
        if (*pattern == ',') ++pattern;
        if (*pattern == '}') break;
    }
    if (best_end == base) return Step::failed;
    ++pattern;
    name = best_end;
    return Step::matched;
}

// Any other byte: one character of each side, compared folded.
Step match_literal(const Byte*& name, const Byte*& pattern, TextEncoding encoding) {
    if (*name == '\0') return Step::failed;
    if (fold_ascii(read_char(name, encoding)) != fold_ascii(read_char(pattern, encoding)))
        return Step::failed;
    return Step::matched;
}

// One element other than "*" and the end of the pattern; moves both positions behind it when
// it matches.
Step match_element(const Byte*& name, const Byte*& pattern, TextEncoding encoding) {
    switch (*pattern) {
        case '?':
            if (at_part_end(name)) return Step::failed;
            read_char(name, encoding);
            ++pattern;
            return Step::matched;
        case '.':  // a "." of the name, or the end of a name without one
            if (*name == '.') {
                ++name;
            } else if (*name != '\0') {
                return Step::failed;
            }
            ++pattern;
            return Step::matched;
        case '[':
            return match_class(name, pattern, encoding);
        case BRACE_MARK:
            return match_list(name, pattern, encoding);
        default:
            return match_literal(name, pattern, encoding);
    }
}

// Name offsets at which the pattern behind one star run is known to give 0: every offset in
// [from, to), where `to` is the "." or the end that closes that part of the name.
struct KnownMisses {
    std::size_t from;
    std::size_t to;
};

// A star run can only try name characters once every star run before it has had a character
// of its own, so this many entries serve every name up to this many bytes.
constexpr std::size_t remembered_star_runs = 1024;

// What one call of match_wildcard learns while it backtracks.
struct Search {
    TextEncoding encoding;     // how characters are read
    const Byte* name;          // the whole name: known misses are offsets into it
    const Byte* last_list;     // the last BRACE_MARK behind the first star run, or null
    bool last_list_known;      // whether last_list has been looked for
    std::size_t misses_ready;  // entries of misses that hold data; the rest is untouched
    std::array<KnownMisses, remembered_star_runs> misses;

    KnownMisses* misses_of(std::size_t star_run) {
        if (star_run >= remembered_star_runs) return nullptr;
        while (misses_ready <= star_run) misses[misses_ready++] = {0, 0};
        return &misses[star_run];
    }
};

// Matches name against pattern from the given positions; star_run is the number of star runs
// of the whole pattern ahead of pattern.
int match_from(const Byte* name, const Byte* pattern, std::size_t star_run, Search& search) {
    // The latest star when no list follows it, and the name position where its run ends now.
    // A failure behind it needs only a longer run of that star: every element between two such
    // stars takes one character, so a longer run of an earlier star would reach the later star
    // again no earlier, in the same part of the name, where it has failed already.
    const Byte* retry_pattern = nullptr;
    const Byte* retry_name = nullptr;
    for (;;) {
        if (*pattern == '*') {
            // A run of stars matches what one star matches, since no star crosses a ".".
            while (*pattern == '*') ++pattern;
            if (!search.last_list_known) {
                search.last_list = reinterpret_cast<const Byte*>(
                    std::strrchr(reinterpret_cast<const char*>(pattern), BRACE_MARK));
                search.last_list_known = true;
            }
            if (search.last_list == nullptr || pattern > search.last_list) {
                retry_pattern = pattern;
                retry_name = name;
                continue;
            }
            // A list follows, and it keeps its longest alternative, so the run is tried at
            // every length in turn. The last try, at the "." or the end, gives the star's result
            // and is made in this call.
            KnownMisses* misses = search.misses_of(star_run);
            ++star_run;
            const Byte* const run_start = name;
            while (!at_part_end(name)) {
                const auto at = static_cast<std::size_t>(name - search.name);
                if (misses != nullptr && misses->from <= at && at < misses->to) {
                    name = search.name + misses->to;
                    break;
                }
                const int result = match_from(name, pattern, star_run, search);
                if (result != 0) return result;
                read_char(name, search.encoding);
            }
            if (misses != nullptr && run_start != name) {
                const auto from = static_cast<std::size_t>(run_start - search.name);
                const auto to = static_cast<std::size_t>(name - search.name);
                misses->from = misses->to == to ? std::min(misses->from, from) : from;
                misses->to = to;
            }
            continue;
        }
        if (*pattern == '\0') {
            if (*name == '\0') return 1;
        } else {
            const Step step = match_element(name, pattern, search.encoding);
            if (step == Step::matched) continue;
            if (step == Step::malformed) return -1;
        }
        // This try failed.
        if (retry_pattern == nullptr || at_part_end(retry_name)) return 0;
        read_char(retry_name, search.encoding);
        name = retry_name;
        pattern = retry_pattern;
    }
}

}  // namespace

int match_wildcard(const char* name, const char* pattern, TextEncoding encoding) {
    Search search;
    search.encoding = encoding;
    search.name = reinterpret_cast<const Byte*>(name);
    search.last_list = nullptr;
    search.last_list_known = false;
    search.misses_ready = 0;
    return match_from(search.name, reinterpret_cast<const Byte*>(pattern), 0, search);
}
