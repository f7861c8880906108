// SPDX-License-Identifier: MIT
// The command tail rebuilt from the host's words: each word must come back from the splitter
// as exactly that one word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "args/word_syntax.hpp"
#include "base/bytes.hpp"
#include "tests/args_support.hpp"

namespace {

std::string encode(Words words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    std::string tail(command_tail_length(pointers, TextEncoding::shift_jis), '\0');
    char* end = write_command_tail(pointers, tail.data(), TextEncoding::shift_jis);
    EXPECT_EQ(end, tail.data() + tail.size());
    return tail;
}

// Splits the argument text that an empty configuration text and the tail for words make.
SplitResult split_tail(const Words& words) {
    std::string text = " ";
    text += encode(words);
    return split_text(text);
}

TEST(CommandTail, Encoding) {
    const std::pair<Words, std::string> cases[] = {
        {{}, ""},
        {{"a", "b"}, "a b"},
        {{""}, "\"\""},
        {{"my file.txt"}, "my\" \"file.txt"},
        {{"it's.txt", "say\"hi\".txt"}, "it\\'s.txt say\\\"hi\\\".txt"},
        {{"data dir/*.txt"}, "data\" \"dir/*.txt"},
        {{"tab\t\tx", "lf\ncr\r"}, "tab\"\t\t\"x lf\"\n\"cr\"\r\""},
        // The splitter's own escapes pass as they stand.
        {{"\\\"", "\\{a,b}", "c:\\dir\\"}, "\\\" \\{a,b} c:\\dir\\"},
        // Backslashes in front of blanks go inside the quotes, where they escape nothing.
        {{"a\\ b", "a\\\\ b"}, "a\"\\ \"b a\"\\\\ \"b"},
        // Double-byte characters are copied as units, whatever their second byte.
        {{"\x83\x5C\"", "\x81 x"}, "\x83\x5C\\\" \x81 x"},
        // A last word ending in a double-byte character whose second byte is a blank would
        // lose that blank to the splitter's trimming without the empty stretch behind it.
        {{"\x81 "}, "\x81 \"\""},
        {{"\x81 ", "b"}, "\x81  b"},
        // A lone lead byte at the end of a word: see the limit below.
        {{"a\x81", "b"}, "a\x81/ b"},
        {{"b", "a\x81"}, "b a\x81"},
    };
    for (const auto& [words, tail] : cases) {
        EXPECT_EQ(show_bytes(encode(words)), show_bytes(tail)) << shown(words);
    }
}

TEST(CommandTail, HostExamplesComeBackAsTyped) {
    InEmptyDirectory in_empty_directory;
    const Words words = {"my file.txt", "it's.txt", "say\"hi\".txt", "", "-n", "a\rb"};
    SplitResult result = split_tail(words);
    EXPECT_EQ(shown(result.words), shown(words));
}

// A word whose last byte is a lone lead byte comes back whole only as the last word; any
// other such word gets a "/" as the lead byte's partner and keeps its place.
TEST(CommandTail, LoneLeadByteAtTheEndOfAWord) {
    InEmptyDirectory in_empty_directory;
    EXPECT_EQ(shown(split_tail({"a\x81", "b"}).words), shown({"a\x81/", "b"}));
    EXPECT_EQ(shown(split_tail({"b", "a\x81"}).words), shown({"b", "a\x81"}));
    EXPECT_EQ(shown(split_tail({"\x81\x81\x81"}).words), shown({"\x81\x81\x81"}));
}

// What the splitter must make of a word from the tail: the escapes \" \' \{ resolved, the
// pattern copy with BRACE_MARK for an unescaped brace, and the wildcard mark.
struct Reading {
    std::string word;
    std::string pattern;
    bool wildcard = false;
};

Reading expected_reading(const std::string& word, bool last) {
    Reading r;
    auto put = [&r](char w, char p) {
        r.word += w;
        r.pattern += p;
    };
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        bool has_next = i + 1 < word.size();
        if (is_sjis_lead(static_cast<unsigned char>(c))) {
            put(c, c);
            if (has_next) {
                put(word[i + 1], word[i + 1]);
                ++i;
            } else if (!last) {
                put('/', '/');
            }
        } else if (c == '\\' && has_next &&
                   (word[i + 1] == '"' || word[i + 1] == '\'' || word[i + 1] == '{')) {
            put(word[i + 1], word[i + 1]);
            ++i;
        } else {
            if (c == '*' || c == '?' || c == '[' || c == '{') r.wildcard = true;
            put(c, c == '{' ? '\x7F' : c);
        }
    }
    return r;
}

const std::string alphabet_with_wildcards =
    "ab./ \t\n\r\"\"''\\\\\\{}*?[,-"
    "\x81\x9F\xE0\xFC\x81\x9F\x40\x5C\x7F\x80\xA0\xDF\xFD\xFF";
const std::string alphabet_without_wildcards =
    "ab./ \t\n\r\"\"''\\\\\\},-"
    "\x81\x9F\xE0\xFC\x81\x9F\x40\x5C\x7F\x80\xA0\xDF\xFD\xFF";

Words random_words(std::mt19937& random, const std::string& alphabet) {
    Words words(std::uniform_int_distribution<int>(1, 6)(random));
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (auto& word : words) {
        int length = std::uniform_int_distribution<int>(0, 10)(random);
        for (int i = 0; i < length; ++i) word += alphabet[pick(random)];
    }
    return words;
}

int rounds() {
    const char* value = std::getenv("COLFIT_TAIL_ROUNDS");
    return value != nullptr ? std::atoi(value) : 20'000;
}

// Every random word is read back as one word, with the literal copy, the pattern copy and the
// wildcard mark that the word itself calls for.
// The words that the run refuses because they cannot pass: not the last, and ending in a lone
// lead byte, counted in characters from the start (in Shift-JIS only).
TEST(CommandTail, WordThatCannotPass) {
    struct Case {
        Words words;
        TextEncoding encoding;
        int refused;  // index of the word named, or -1
    };
    const Case cases[] = {
        {{"a\x81", "b"}, TextEncoding::shift_jis, 0},
        {{"b", "\xE3\x81\x82", "c\x81"}, TextEncoding::shift_jis, 1},
        {{"b", "a\x81"}, TextEncoding::shift_jis, -1},     // the last word passes whole
        {{"\x81\x81", "b"}, TextEncoding::shift_jis, -1},  // a lead byte and its partner
        {{"\x81\x81\x81", "b"}, TextEncoding::shift_jis, 0},
        {{"\x83\x5C", "b"}, TextEncoding::shift_jis, -1},
        {{"", "b"}, TextEncoding::shift_jis, -1},
        {{"\x81"}, TextEncoding::shift_jis, -1},
        {{}, TextEncoding::shift_jis, -1},
        {{"a\x81", "b"}, TextEncoding::utf8, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> copies(c.words.begin(), c.words.end());
        std::vector<char*> pointers;
        for (std::string& word : copies) pointers.push_back(word.data());
        const char* word = word_that_cannot_pass(pointers, c.encoding);
        if (c.refused < 0) {
            EXPECT_EQ(word, nullptr) << shown(c.words);
        } else {
            EXPECT_EQ(word, pointers[static_cast<std::size_t>(c.refused)]) << shown(c.words);
        }
    }
}

TEST(CommandTail, RoundTripThroughTheWordReader) {
    std::mt19937 random(20240601);
    WordCopies copies;
    for (int round = 0; round < rounds(); ++round) {
        Words words = random_words(random, alphabet_with_wildcards);
        std::string text = " ";
        text += encode(words);
        const char* p = text.c_str();
        for (std::size_t i = 0; i < words.size(); ++i) {
            while (is_word_separator(static_cast<unsigned char>(*p))) ++p;
            ASSERT_NE(*p, '\0') << "word " << i << " missing from " << show_bytes(text);
            bool wildcard = false;
            p = read_word(p, copies, wildcard, TextEncoding::shift_jis);
            Reading expected = expected_reading(words[i], i + 1 == words.size());
            ASSERT_EQ(show_bytes(std::string(copies.word.view())), show_bytes(expected.word))
                << "word " << i << " of " << shown(words) << " in " << show_bytes(text);
            ASSERT_EQ(show_bytes(std::string(copies.pattern.view())), show_bytes(expected.pattern))
                << shown(words);
            ASSERT_EQ(wildcard, expected.wildcard) << shown(words);
        }
        while (is_word_separator(static_cast<unsigned char>(*p))) ++p;
        ASSERT_EQ(*p, '\0') << "more words than given in " << show_bytes(text);
    }
}

// The whole splitter, trimming of the text's end included, gives back exactly the words.
TEST(CommandTail, RoundTripThroughTheSplitter) {
    InEmptyDirectory in_empty_directory;
    std::mt19937 random(777);
    for (int round = 0; round < rounds() / 4; ++round) {
        Words words = random_words(random, alphabet_without_wildcards);
        Words expected;
        for (std::size_t i = 0; i < words.size(); ++i)
            expected.push_back(expected_reading(words[i], i + 1 == words.size()).word);
        std::string tail = encode(words);
        SplitResult result = split_text(" " + tail);
        ASSERT_EQ(shown(result.words), shown(expected)) << show_bytes(tail);
        // Words without a backslash come back identical (but for the lone lead byte limit).
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            bool may_end_in_lone_lead =
                !word.empty() && is_sjis_lead(static_cast<unsigned char>(word.back()));
            if (word.find('\\') == std::string::npos &&
                (i + 1 == words.size() || !may_end_in_lone_lead)) {
                ASSERT_EQ(show_bytes(result.words[i]), show_bytes(word));
            }
        }
    }
}

}  // namespace
