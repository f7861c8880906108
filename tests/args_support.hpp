// SPDX-License-Identifier: MIT
// Helpers for the argument layer's tests: running the splitter in-process and taking its
// vector apart again.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "args/split_arguments.hpp"
#include "base/arg_vector.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

using Words = std::vector<std::string>;

// The words in brackets, their bytes shown printably, for failure messages.
inline std::string shown(const Words& words) {
    std::string out;
    for (const auto& word : words) {
        out += '[';
        out += show_bytes(word);
        out += ']';
    }
    return out;
}

// What split_arguments built: entry 0 and the words behind it.
struct SplitResult {
    std::string entry0;
    std::vector<std::string> words;
    bool well_formed = false;  // null entry behind the last, array of exactly count + 1
};

// Copies the vector's strings out and releases what it owns.
inline SplitResult take_vector(ArgVector args) {
    SplitResult result;
    result.entry0 = args.entries[0];
    for (std::size_t i = 1; i < args.count; ++i) {
        result.words.emplace_back(args.entries[i]);
        std::free(args.entries[i]);
    }
    result.well_formed = args.entries[args.count] == nullptr && args.capacity == args.count + 1;
    std::free(args.entries);
    return result;
}

// Runs split_arguments on a copy of text (which may hold NUL bytes; the first one ends it).
inline SplitResult split_text(const std::string& text, std::string entry0 = "prog") {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    std::vector<char> entry(entry0.begin(), entry0.end());
    entry.push_back('\0');
    SplitResult result =
        take_vector(split_arguments(buffer.data(), entry.data(), TextEncoding::shift_jis));
    return result;
}
