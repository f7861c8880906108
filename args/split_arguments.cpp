#include "args/split_arguments.hpp"

#include <cstring>

#include "args/args_memory.hpp"
#include "args/no_sort_switch.hpp"
#include "args/sort_names.hpp"
#include "args/word_reader.hpp"
#include "wildcard/expand_wildcard.hpp"

namespace {

bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

ArgVector split_arguments(char* text, char* entry0) {
    read_no_sort_switch();
    WordCopies copies = make_word_copies();
    ArgVector args = make_arg_vector();

    char* start = text;
    while (is_blank_or_tab(*start)) ++start;
    char* end = start + std::strlen(start);
    while (end > start && (is_blank_or_tab(end[-1]) || end[-1] == '\r')) --end;
    *end = '\0';

    append_entry(args, lower_ascii(entry0));

    for (const char* p = start;;) {
        while (is_word_separator(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') break;
        bool wildcard;
        p = read_word(p, copies, wildcard);
        std::size_t first_new = args.count;
        if (wildcard) expand_wildcard(copies.pattern, args);
        if (args.count == first_new) {
            append_copy(args, copies.word, copies.length);
        } else if (!no_sort_switch) {
            sort_names(args, first_new);
        }
    }

    release_word_copies(copies);
    finish_arg_vector(args);
    return args;
}
