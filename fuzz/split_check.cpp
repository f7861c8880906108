// SPDX-License-Identifier: MIT
#include "fuzz/split_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "args/split_arguments.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/models/walker_model.hpp"
#include "tests/models/word_model.hpp"

namespace {

// A new empty directory for this process, removed when the process ends.
const std::string& empty_directory() {
    // The static is initialised once, on the first call, so every later call in the process gets
    // the same directory; mkdtemp fills in the X's of name in place.
    static const std::string path = [] {
        std::string name = "/tmp/colfit-fuzz-empty-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) std::abort();
        return name;
    }();
    // Registered after path is built, so at exit the handler runs before path is destroyed and can
    // still read it.
    static const bool removed_at_exit = (std::atexit([] { rmdir(path.c_str()); }), true);
    (void)removed_at_exit;
    return path;
}

// The working directory is the empty directory while the object lives.
struct InEmptyDirectory {
    // As a member initialiser this runs before the constructor's body, so the descriptor names the
    // old directory, which the destructor returns to.
    int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    InEmptyDirectory() {
        if (previous < 0 || chdir(empty_directory().c_str()) != 0) std::abort();
    }
    ~InEmptyDirectory() {
        if (fchdir(previous) != 0) std::abort();
        close(previous);
    }
};

std::vector<char> terminated_copy(std::string_view bytes) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    copy.push_back('\0');
    // Drops spare capacity, so that a read past the NUL tends to leave the heap block, where a
    // memory checker can notice it.
    copy.shrink_to_fit();
    return copy;
}

}  // namespace

bool check_split(std::string_view text, std::string_view entry0) {
    const std::vector<ModelWord> words = model_words(text);
    for (const ModelWord& word : words) {
        if (word.wildcard && !expansion_stays_home(word.pattern)) return false;
    }
    // Without a NUL, find gives npos and substr keeps the whole text.
    entry0 = entry0.substr(0, entry0.find('\0'));

    std::vector<char> text_copy = terminated_copy(text);
    std::vector<char> entry0_copy = terminated_copy(entry0);
    ArgVector args;
    {
        // Relative wildcards find no names here, so each such word should come back as its
        // literal: one entry per word.
        InEmptyDirectory in_empty;
        args = split_arguments(text_copy.data(), entry0_copy.data(), TextEncoding::shift_jis);
    }

    require(args.count >= 1, "the vector holds entry 0");
    require(args.entries[0] == entry0_copy.data(), "entry 0 is the process's own string");
    if (entry0 != std::string_view(args.entries[0]))
        property_failed("entry 0 as given", entry0, args.entries[0]);
    std::vector<char> lowered = terminated_copy(entry0);
    lower_ascii(lowered.data(), TextEncoding::shift_jis);
    if (model_lower_ascii(entry0) != lowered.data())
        property_failed("lower_ascii", model_lower_ascii(entry0), lowered.data());
    std::string expected_count = std::to_string(words.size() + 1);
    std::string actual_count = std::to_string(args.count);
    if (expected_count != actual_count)
        property_failed("one entry per word", expected_count, actual_count);
    // The count check above has already aborted on a mismatch, so i + 1 stays below args.count.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char* entry = args.entries[i + 1];
        require(entry != nullptr, "no null entry before the end");
        if (words[i].literal != std::string_view(entry))
            property_failed("the word's literal copy", words[i].literal, entry);
    }
    require(args.entries[args.count] == nullptr, "a null entry ends the vector");
    // The null entry takes a slot too: two words give count 3 and capacity 4.
    require(args.capacity == args.count + 1, "the array holds exactly count + 1 entries");

    // Starts at 1 because entry 0 points into entry0_copy, which the vector frees itself.
    for (std::size_t i = 1; i < args.count; ++i) std::free(args.entries[i]);
    std::free(args.entries);
    return true;
}
