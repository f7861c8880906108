// SPDX-License-Identifier: MIT
// Fuzz target: match_wildcard on an arbitrary name and pattern.
//
// Input: the name, a NUL, the pattern (up to the next NUL, if any).
// Properties: the result is 1, 0 or -1 and equals that of plain backtracking as the matching
// rules state it (the matcher model, memoised so that it stays fast); the name's letter case
// does not change it; both strings are read on exact-size heap copies, so the address
// sanitizer stops any read past a terminator; and the recursion stays within its documented
// bound, measured by the stack depth that the coverage instrumentation records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/matcher_model.hpp"
#include "wildcard/match_wildcard.hpp"

// The lowest stack address seen at the entry of an instrumented function (libFuzzer's).
extern thread_local std::uintptr_t __sancov_lowest_stack __attribute__((tls_model("initial-exec")));

namespace {

using Byte = unsigned char;

bool lead(Byte c) {
    return is_sjis_lead(c);
}
bool trail(Byte c) {
    return is_sjis_trail(c);
}
constexpr Byte list_mark = BRACE_MARK;

// An exact-size heap copy with its terminator: a read past it lands in the sanitizer's red zone.
std::unique_ptr<char[]> heap_copy(std::string_view bytes) {
    auto copy = std::make_unique<char[]>(bytes.size() + 1);
    bytes.copy(copy.get(), bytes.size());
    copy[bytes.size()] = '\0';
    return copy;
}

// Runs the matcher and gives the bytes of stack that it used below this frame.
__attribute__((noinline)) std::uintptr_t match_measured(const char* name, const char* pattern,
                                                        int& result) {
    const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    __sancov_lowest_stack = top;
    result = match_wildcard(name, pattern, TextEncoding::shift_jis);
    return top - __sancov_lowest_stack;
}

std::uintptr_t stack_for(std::string_view name, std::string_view pattern) {
    auto name_copy = heap_copy(name);
    auto pattern_copy = heap_copy(pattern);
    int result;
    return match_measured(name_copy.get(), pattern_copy.get(), result);
}

// The recursion bound that the matcher documents: no deeper than the number of star runs
// ahead of the last list, nor than the name's characters other than "." (plus the call that
// stands at the end).
std::size_t recursion_bound(std::string_view name, std::string_view pattern) {
    const std::size_t last_list = pattern.rfind(static_cast<char>(list_mark));
    std::size_t runs = 0;
    if (last_list != std::string_view::npos) {
        for (std::size_t i = 0; i < last_list; ++i) {
            if (pattern[i] == '*' && (i == 0 || pattern[i - 1] != '*')) ++runs;
        }
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '.') ++characters;
        if (lead(name[i]) && i + 1 < name.size() && trail(name[i + 1])) ++i;
    }
    return std::min(runs, characters + 1);
}

// Stack of one level of the recursion, and of a call that does not recurse, measured once.
struct StackCost {
    std::uintptr_t base;
    std::uintptr_t per_level;
};

const StackCost& stack_cost() {
    static const StackCost cost = [] {
        auto deep = [](std::size_t levels) {
            std::string pattern;
            for (std::size_t i = 0; i < levels; ++i) pattern += "*a";
            pattern += "\x7Fz}";
            return stack_for(std::string(levels, 'a'), pattern);
        };
        const std::uintptr_t at100 = deep(100), at200 = deep(200);
        StackCost measured{0, (at200 - at100) / 100};
        if (at200 <= at100) std::abort();
        measured.base = at100 - 100 * measured.per_level;
        for (const char* pattern : {"abc", "[a-z]*",
                                    "\x7F"
                                    "a,b}*",
                                    "*.*", "?\x7Fx}"}) {
            measured.base = std::max(measured.base, stack_for("abcdef.ghi", pattern));
        }
        std::fprintf(stderr, "matcher stack: %zu bytes a call, %zu bytes a level\n",
                     static_cast<std::size_t>(measured.base),
                     static_cast<std::size_t>(measured.per_level));
        return measured;
    }();
    return cost;
}

std::string with_case_flipped(std::string_view name) {
    std::string flipped(name);
    for (std::size_t i = 0; i < flipped.size(); ++i) {
        const Byte c = flipped[i];
        if (lead(c) && i + 1 < flipped.size() && trail(flipped[i + 1])) {
            ++i;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            flipped[i] = static_cast<char>(c ^ 0x20);
        }
    }
    return flipped;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stack_cost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return -1;
    const std::string_view name = input.substr(0, nul);
    std::string_view pattern = input.substr(nul + 1);
    pattern = pattern.substr(0, pattern.find('\0'));

    auto name_copy = heap_copy(name);
    auto pattern_copy = heap_copy(pattern);
    int result;
    const std::uintptr_t used = match_measured(name_copy.get(), pattern_copy.get(), result);
    require(result == 1 || result == 0 || result == -1, "the result is 1, 0 or -1");

    const StackCost& cost = stack_cost();
    const std::size_t bound = recursion_bound(name, pattern);
    const std::uintptr_t allowed = cost.base + cost.per_level * bound + 1024;
    if (used > allowed) {
        property_failed("the recursion stays within its bound",
                        std::to_string(allowed) + " bytes for " + std::to_string(bound) + " levels",
                        std::to_string(used) + " bytes");
    }

    if (model_match_affordable(name, pattern)) {
        const int expected = model_match(name, pattern);
        if (expected != result)
            property_failed("the result of plain backtracking", std::to_string(expected),
                            std::to_string(result));
    }

    auto flipped = heap_copy(with_case_flipped(name));
    const int flipped_result =
        match_wildcard(flipped.get(), pattern_copy.get(), TextEncoding::shift_jis);
    if (flipped_result != result)
        property_failed("the name's letter case does not matter", std::to_string(result),
                        std::to_string(flipped_result));
    return 0;
}
