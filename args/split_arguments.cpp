// SPDX-License-Identifier: MIT
#include "args/split_arguments.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "args/word_syntax.hpp"
#include "base/bytes.hpp"
#include "wildcard/expand_wildcard.hpp"

bool no_sort_switch = false;

bool xargs_asks_no_sort(const char* value) {
    return value != nullptr && std::strstr(value, "NO_SORT") != nullptr;
}

void read_no_sort_switch() {
    no_sort_switch = xargs_asks_no_sort(std::getenv("XARGS"));
}

// strcmp compares the bytes as unsigned char.
bool name_before(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

void sort_names(ArgVector& args, std::size_t first) {
    std::sort(args.entries + first, args.entries + args.count, name_before);
}

char* lower_ascii(char* text, TextEncoding encoding) {
    for (char* p = text; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (starts_pair(encoding, c) && p[1] != '\0') {
            ++p;
        } else if (c >= 'A' && c <= 'Z') {
            *p = static_cast<char>(c + 0x20);
        }
    }
    return text;
}

ArgVector split_arguments(char* text, char* entry0, TextEncoding encoding) {
    read_no_sort_switch();
    WordCopies copies;
    ArgVector args = make_arg_vector();

    const char* p = trim_argument_text(text);
    append_entry(args, entry0);

    for (;;) {
        while (is_word_separator(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') break;
        bool wildcard;
        p = read_word(p, copies, wildcard, encoding);
        std::size_t first_new = args.count;
        // A malformed pattern is not reported: the word stays as it was typed, and whatever
        // the walk appended before it met the fault goes, so that no name stands for a word
        // that did not match as a whole.
        if (wildcard && expand_wildcard(copies.pattern.data(), args, encoding) != 0)
            drop_entries(args, first_new);
        if (args.count == first_new) {
            append_copy(args, copies.word.c_str(), copies.word.length());
        } else if (!no_sort_switch) {
            sort_names(args, first_new);
        }
    }

    finish_arg_vector(args);
    return args;
}
