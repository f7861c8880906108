#include "args/word_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "args/args_memory.hpp"
#include "convert/sjis.hpp"

namespace {

// Makes room for more bytes and the terminator. The copies grow when the write position
// would reach their last byte, both at once and geometrically.
void reserve_word(WordCopies& copies, std::size_t more) {
    if (copies.length + more < copies.size) return;
    std::size_t size = copies.size;
    while (copies.length + more >= size) size += std::max(word_step, size);
    copies.size = size;
    copies.word = static_cast<char*>(args_realloc(copies.word, size));
    copies.pattern = static_cast<char*>(args_realloc(copies.pattern, size));
}

// Writes one byte into each copy.
void put_byte(WordCopies& copies, unsigned char word_byte, unsigned char pattern_byte) {
    reserve_word(copies, 1);
    copies.word[copies.length] = static_cast<char>(word_byte);
    copies.pattern[copies.length] = static_cast<char>(pattern_byte);
    ++copies.length;
}

void put_same(WordCopies& copies, unsigned char c) {
    put_byte(copies, c, c);
}

constexpr bool is_wildcard_char(unsigned char c) {
    return c == '*' || c == '?' || c == '[' || c == '{';
}

constexpr bool is_quote(unsigned char c) {
    return c == '\'' || c == '"';
}

// Bytes that mean the same in every state of the word: none of them is a lead byte, a
// quote, a backslash, a wildcard character, a separator or NUL.
constexpr auto plain_bytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 1; c < 256; ++c) {
        auto b = static_cast<unsigned char>(c);
        plain[b] = !is_sjis_lead(b) && !is_quote(b) && b != '\\' && !is_wildcard_char(b) &&
                   !is_word_separator(b);
    }
    return plain;
}();

// Copies the run of plain bytes at p into both copies at once; returns the position behind it.
const unsigned char* put_plain_run(WordCopies& copies, const unsigned char* p) {
    const unsigned char* end = p;
    while (plain_bytes[*end]) ++end;
    auto length = static_cast<std::size_t>(end - p);
    reserve_word(copies, length);
    std::memcpy(copies.word + copies.length, p, length);
    std::memcpy(copies.pattern + copies.length, p, length);
    copies.length += length;
    return end;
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
        if (plain_bytes[c]) {
            p = put_plain_run(copies, p);
            continue;
        }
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
