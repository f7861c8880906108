// SPDX-License-Identifier: MIT
// Fuzz target: the argument splitter on arbitrary text, and the host's command-tail encoding
// on arbitrary words.
//
// Input: one byte of choices, then the payload.
//   bit 0  0: the payload is an argument text; 1: it is a list of words, NUL-separated,
//          encoded as the command tail and split back
//   bit 1  XARGS holds NO_SORT
//   bit 2  entry 0 is the payload up to its first NUL (and the rest is the text or words)
// Properties: the vector matches the independent model of the word rules entry for entry, with
// its null entry and its exact size, and every word sent through the command tail comes back as
// itself (the user's own \" \' \{ resolved). Wildcard words are expanded from an empty
// directory, so each stays literal; texts whose wildcard words would list the machine's own
// directories are left out.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "args/word_syntax.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/split_check.hpp"
#include "tests/models/word_model.hpp"

namespace {

void set_no_sort(bool wanted) {
    static int current = -1;
    if (current == static_cast<int>(wanted)) return;
    if (wanted) {
        setenv("XARGS", "X NO_SORT", 1);
    } else {
        unsetenv("XARGS");
    }
    current = wanted;
}

// The command tail for words, checked against the model; gives the argument text that
// build_arguments would hand the splitter without a configuration file.
std::string tail_text(const std::vector<std::string>& words) {
    std::vector<std::vector<char>> copies;
    std::vector<char*> pointers;
    for (const std::string& word : words) {
        copies.emplace_back(word.begin(), word.end());
        copies.back().push_back('\0');
    }
    for (auto& copy : copies) pointers.push_back(copy.data());
    std::span<char* const> span(pointers);

    const std::size_t length = command_tail_length(span, TextEncoding::shift_jis);
    std::vector<char> tail(length + 1, '\x01');  // one byte beyond, which must stay untouched
    char* end = write_command_tail(span, tail.data(), TextEncoding::shift_jis);
    require(end == tail.data() + length, "the tail has the length it was measured at");
    require(tail[length] == '\x01', "nothing is written behind the tail");

    std::string text = " ";
    text.append(tail.data(), length);

    const std::vector<ModelWord> back = model_words(text);
    if (back.size() != words.size())
        property_failed("as many words come back as went in", std::to_string(words.size()),
                        std::to_string(back.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string expected = model_round_trip(words[i], i + 1 == words.size());
        if (back[i].literal != expected)
            property_failed("a word comes back through the command tail", expected,
                            back[i].literal);
    }
    return text;
}

std::vector<std::string> words_of(std::string_view payload) {
    std::vector<std::string> words;
    if (payload.empty()) return words;
    for (;;) {
        std::size_t nul = payload.find('\0');
        words.emplace_back(payload.substr(0, nul));
        if (nul == std::string_view::npos) break;
        payload.remove_prefix(nul + 1);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{data, size};
    const std::uint8_t choices = input.take_byte();
    set_no_sort((choices & 2) != 0);
    std::string_view payload = input.rest();
    std::string_view entry0 = "/Usr/Local/Bin/ColFit\x83\x5A";
    if ((choices & 4) != 0) {
        std::size_t nul = payload.find('\0');
        entry0 = payload.substr(0, nul);
        payload = nul == std::string_view::npos ? std::string_view() : payload.substr(nul + 1);
    }

    if ((choices & 1) == 0) return check_split(payload, entry0) ? 0 : -1;
    const std::string text = tail_text(words_of(payload));
    return check_split(text, entry0) ? 0 : -1;
}
