#include "args/word_reader.hpp"

#include <algorithm>
#include <cstdlib>

#include "args/args_memory.hpp"
#include "convert/sjis.hpp"

namespace {

// Writes one byte into each copy. When the write position has reached the last byte, both
// copies grow first, which leaves room for the terminator at every point.
void put_byte(WordCopies& copies, unsigned char word_byte, unsigned char pattern_byte) {
    if (copies.length + 1 >= copies.size) {
        copies.size += std::max(word_step, copies.size);
        copies.word = static_cast<char*>(args_realloc(copies.word, copies.size));
        copies.pattern = static_cast<char*>(args_realloc(copies.pattern, copies.size));
    }
    copies.word[copies.length] = static_cast<char>(word_byte);
    copies.pattern[copies.length] = static_cast<char>(pattern_byte);
    ++copies.length;
}

void put_same(WordCopies& copies, unsigned char c) {
    put_byte(copies, c, c);
}

bool is_wildcard_char(unsigned char c) {
    return c == '*' || c == '?' || c == '[' || c == '{';
}

bool is_quote(unsigned char c) {
    return c == '\'' || c == '"';
}

}  // namespace

WordCopies make_word_copies() {
    return {static_cast<char*>(args_alloc(word_first_size)),
            static_cast<char*>(args_alloc(word_first_size)), word_first_size, 0};
}

void release_word_copies(WordCopies& copies) {
    std::free(copies.pattern);
    std::free(copies.word);
    copies = {nullptr, nullptr, 0, 0};
}

const char* read_word(const char* text, WordCopies& copies, bool& wildcard) {
    auto p = reinterpret_cast<const unsigned char*>(text);
    unsigned char quote = 0;  // the quote character of the open stretch; 0 when none is open
    wildcard = false;
    copies.length = 0;
    do {
        unsigned char c = *p;
        if (is_sjis_lead(c) && p[1] != '\0') {
            put_same(copies, c);
            put_same(copies, p[1]);
            p += 2;
            continue;
        }
        if (quote == 0 && is_wildcard_char(c)) wildcard = true;
        if (quote != 0 && c == quote) {
            quote = 0;
            ++p;
        } else if (quote == 0 && is_quote(c)) {
            quote = c;
            ++p;
        } else if (c == '\\' && (is_quote(p[1]) || p[1] == '{')) {
            put_same(copies, p[1]);  // escaped: neither a quote nor the start of alternatives
            p += 2;
        } else if (quote == 0 && c == '{') {
            put_byte(copies, c, BRACE_MARK);
            ++p;
        } else {
            put_same(copies, c);
            ++p;
        }
    } while (*p != '\0' && (quote != 0 || !is_word_separator(*p)));
    copies.word[copies.length] = '\0';
    copies.pattern[copies.length] = '\0';
    return reinterpret_cast<const char*>(p);
}
