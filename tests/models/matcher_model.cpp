// SPDX-License-Identifier: MIT
#include "tests/models/matcher_model.hpp"

#include <cstddef>
#include <vector>

namespace {

using Byte = unsigned char;

bool lead(Byte c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
// The range covers '[' (0x5B), so the second byte of a pair can look like pattern syntax; read()
// takes pairs whole for that reason. '*', '?' and '.' lie below 0x40 and cannot be second bytes.
bool trail(Byte c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}
// Lowers single-byte A to Z, so 0x41 becomes 0x61. Two-byte codes start at 0x8140 and pass through
// unchanged.
unsigned fold(unsigned code) {
    return code >= 0x41 && code <= 0x5A ? code + 0x20 : code;
}
constexpr Byte list_mark = 0x7F;

// The matching rules, step by step, over string views (byte 0 past the end). Results of a star
// at a name position are remembered: they depend on the two positions alone.
class ReferenceMatcher {
  public:
    ReferenceMatcher(std::string_view name, std::string_view pattern)
        : name_(name), pattern_(pattern) {
        // Numbers the stars from left to right, giving each one its own row in the memo.
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '*') star_number_[i] = stars_++;
        }
        // One extra cell per row stands for the end of the name: 3 name bytes and 2 stars need 8
        // cells.
        memo_.assign((name.size() + 1) * stars_, unknown);
    }

    // Static, so that the cost is known before a constructor allocates the memo.
    static bool affordable(std::string_view name, std::string_view pattern) {
        std::size_t stars = 0;
        for (char c : pattern) stars += c == '*';
        return (name.size() + 1) * stars <= 4'000'000;
    }

    int run() { return match(0, 0); }

  private:
    // Must differ from the real results 1, 0 and -1.
    static constexpr signed char unknown = -2;

    Byte n(std::size_t at) const { return at < name_.size() ? name_[at] : 0; }
    Byte p(std::size_t at) const { return at < pattern_.size() ? pattern_[at] : 0; }
    bool part_end(std::size_t at) const { return n(at) == 0 || n(at) == '.'; }

    // Returns one character's code and moves at past it. 0x82 0x60 gives 0x8260 and a step of 2; a
    // lead byte without a valid trail byte counts as a character of its own.
    unsigned read(std::string_view text, std::size_t& at) const {
        auto byte = [&](std::size_t i) -> Byte { return i < text.size() ? text[i] : 0; };
        unsigned code = byte(at);
        if (lead(byte(at)) && trail(byte(at + 1))) {
            code = code * 256 + byte(at + 1);
            at += 2;
        } else {
            at += 1;
        }
        return code;
    }

    // Positions are by-value copies, so a failed attempt started from star() leaves the caller's
    // positions untouched.
    int match(std::size_t ni, std::size_t pi) {
        for (;;) {
            const Byte c = p(pi);
            if (c == 0) return n(ni) == 0 ? 1 : 0;
            if (c == '*') return star(ni, pi);
            if (c == '?') {
                if (part_end(ni)) return 0;
                read(name_, ni);
                ++pi;
            } else if (c == '.') {
                // A pattern dot also matches the end of the name without consuming anything, so
                // "a" matches "a.*".
                if (n(ni) == '.') {
                    ++ni;
                } else if (n(ni) != 0) {
                    return 0;
                }
                ++pi;
            } else if (c == '[') {
                const int step = klass(ni, pi);
                if (step != 1) return step;
            } else if (c == list_mark) {
                const int step = list(ni, pi);
                if (step != 1) return step;
            } else {
                // Tested before reading, since read() would step past the end of the name.
                if (n(ni) == 0) return 0;
                if (fold(read(name_, ni)) != fold(read(pattern_, pi))) return 0;
            }
        }
    }

    // The rest behind the star at every name position from ni up to the part's end, first
    // nonzero result wins. Every position passed on the way has the same answer.
    int star(std::size_t ni, std::size_t pi) {
        signed char* memo = &memo_[star_number_.at(pi) * (name_.size() + 1)];
        std::vector<std::size_t> passed;
        int result = 0;
        for (;;) {
            if (memo[ni] != unknown) {
                result = memo[ni];
                break;
            }
            passed.push_back(ni);
            result = match(ni, pi + 1);
            // The end of the part is tested after the attempt, so a star can stop in front of a
            // dot but not cross it. For "ab.c" and "*.c", positions 0 and 1 fail, 2 succeeds, and
            // all three are remembered as 1. A -1 also ends the search.
            if (result != 0 || part_end(ni)) break;
            read(name_, ni);
        }
        for (std::size_t at : passed) memo[at] = static_cast<signed char>(result);
        return result;
    }

    // 1 when the class matched (positions moved), else the result.
    int klass(std::size_t& ni, std::size_t& pi) {
        if (part_end(ni)) return 0;
        ++pi;
        const bool negated = p(pi) == '^';
        if (negated) ++pi;
        const unsigned code = fold(read(name_, ni));
        bool matched = false;
        for (;;) {
            if (p(pi) == 0 || p(pi) == '.') return -1;
            // A member is read before the closing bracket is looked for, so "[]a]" holds ']' and
            // 'a'. In "[a-]" the dash stands before the bracket and is a plain member.
            const unsigned low = read(pattern_, pi);
            unsigned high = low;
            if (p(pi) == '-' && p(pi + 1) != ']') {
                ++pi;
                if (p(pi) == 0 || p(pi) == '.') return -1;
                high = read(pattern_, pi);
            }
            // A hit does not end the loop: the closing bracket still has to be found, and a class
            // broken further on gives -1.
            if (fold(low) <= code && code <= fold(high)) matched = true;
            if (p(pi) == ']') break;
        }
        if (matched == negated) return 0;
        ++pi;
        return 1;
    }

    // Takes the longest alternative that matches and does not come back for a shorter one: with
    // alternatives a and ab followed by b, the name "ab" fails because ab uses up both letters.
    int list(std::size_t& ni, std::size_t& pi) {
        if (part_end(ni)) return 0;
        const std::size_t base = ni;
        std::size_t best = base;
        ++pi;
        for (;;) {
            std::size_t end = base;
            bool matching = true;
            do {
                if (p(pi) == 0 || p(pi) == '.') return -1;
                const unsigned wanted = fold(read(pattern_, pi));
                // After a mismatch the pattern is still read on to the end of the alternative,
                // while the name is left alone.
                if (matching) {
                    if (n(end) == 0 || fold(read(name_, end)) != wanted) matching = false;
                }
            } while (p(pi) != ',' && p(pi) != '}');
            if (matching && end > best) best = end;
            if (p(pi) == ',') ++pi;
            if (p(pi) == '}') break;
        }
        if (best == base) return 0;
        ++pi;
        ni = best;
        return 1;
    }

    std::string_view name_;
    std::string_view pattern_;
    std::size_t stars_ = 0;
    // Initialized from pattern_, so it must stay declared after it.
    std::vector<std::size_t> star_number_ = std::vector<std::size_t>(pattern_.size() + 1);
    std::vector<signed char> memo_;
};

}  // namespace

int model_match(std::string_view name, std::string_view pattern) {
    // Without a NUL, find returns npos and substr keeps the whole view.
    name = name.substr(0, name.find('\0'));
    pattern = pattern.substr(0, pattern.find('\0'));
    return ReferenceMatcher(name, pattern).run();
}

bool model_match_affordable(std::string_view name, std::string_view pattern) {
    return ReferenceMatcher::affordable(name, pattern);
}
