// SPDX-License-Identifier: MIT
#include "args/word_syntax.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "base/bytes.hpp"
#include "base/text_encoding.hpp"

char* trim_argument_text(char* text) {
    char* start = text;
    while (is_trimmed_at_start(static_cast<unsigned char>(*start))) ++start;
    char* end = start + std::strlen(start);
    while (end > start && is_trimmed_at_end(static_cast<unsigned char>(end[-1]))) --end;
    *end = '\0';
    return start;
}

namespace {

// The reader.

// Writes one byte into each copy.
void put_byte(WordCopies& copies, unsigned char word_byte, unsigned char pattern_byte) {
    copies.word.push(static_cast<char>(word_byte));
    copies.pattern.push(static_cast<char>(pattern_byte));
}

void put_same(WordCopies& copies, unsigned char c) {
    put_byte(copies, c, c);
}

// Bytes that mean the same in every state of the word: none of them begins a character of two
// bytes (in the encoding of the table), nor is a quote, a backslash, a wildcard character, a
// separator or NUL.
constexpr auto plain_bytes_of(TextEncoding encoding) {
    std::array<bool, 256> plain{};
    for (int c = 1; c < 256; ++c) {
        auto b = static_cast<unsigned char>(c);
        plain[b] = !starts_pair(encoding, b) && !is_quote(b) && b != '\\' && !is_wildcard_char(b) &&
                   !is_word_separator(b);
    }
    return plain;
}
// By TextEncoding.
constexpr std::array<bool, 256> plain_bytes[3] = {plain_bytes_of(TextEncoding::shift_jis),
                                                  plain_bytes_of(TextEncoding::utf8),
                                                  plain_bytes_of(TextEncoding::euc_jp)};
static_assert(static_cast<int>(TextEncoding::euc_jp) == 2, "plain_bytes follows the encodings");

// Copies the run of plain bytes at p into both copies at once; returns the position behind it.
const unsigned char* put_plain_run(WordCopies& copies, const unsigned char* p,
                                   const std::array<bool, 256>& plain) {
    const unsigned char* end = p;
    while (plain[*end]) ++end;
    const std::string_view run(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    copies.word.append(run);
    copies.pattern.append(run);
    return end;
}

}  // namespace

const char* read_word(const char* text, WordCopies& copies, bool& wildcard, TextEncoding encoding) {
    auto p = reinterpret_cast<const unsigned char*>(text);
    const std::array<bool, 256>& plain = plain_bytes[static_cast<int>(encoding)];
    unsigned char quote = 0;  // the quote character of the open stretch; 0 when none is open
    wildcard = false;
    copies.word.set_length(0);
    copies.pattern.set_length(0);
    do {
        unsigned char c = *p;
        if (plain[c]) {
            p = put_plain_run(copies, p, plain);
            continue;
        }
        if (starts_pair(encoding, c) && p[1] != '\0') {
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
        } else if (c == '\\' && is_escapable(p[1])) {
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
    return reinterpret_cast<const char*>(p);
}

namespace {

// The tail encoder.

// Counts the bytes of the tail, and writes them too when it has somewhere to put them.
struct TailSink {
    char* out;           // null while only counting
    std::size_t length;  // bytes so far

    void put(char c) {
        if (out != nullptr) out[length] = c;
        ++length;
    }
    void put(const char* bytes, std::size_t count) {
        if (out != nullptr) std::memcpy(out + length, bytes, count);
        length += count;
    }
};

std::size_t span_of(const char* word, std::size_t from, std::size_t length,
                    bool (*in)(unsigned char)) {
    std::size_t to = from;
    while (to < length && in(static_cast<unsigned char>(word[to]))) ++to;
    return to;
}

void encode_word(const char* word, bool last, TextEncoding encoding, TailSink& sink) {
    std::size_t length = std::strlen(word);
    if (length == 0) {
        sink.put("\"\"", 2);
        return;
    }
    bool ends_in_pair = false;  // the last character written was a lead byte and its partner
    for (std::size_t i = 0; i < length;) {
        char c = word[i];
        ends_in_pair = false;
        if (starts_pair(encoding, static_cast<unsigned char>(c))) {
            if (i + 1 < length) {
                sink.put(word + i, 2);
                ends_in_pair = true;
                i += 2;
            } else {
                sink.put(c);
                if (!last) sink.put('/');
                ++i;
            }
            continue;
        }
        // Backslashes are held until it is known what follows them: a backslash in front of
        // the quote that opens a run of spaces would turn that quote into an escape.
        std::size_t run_end = span_of(word, i, length, [](unsigned char b) { return b == '\\'; });
        if (run_end > i && run_end < length &&
            is_escapable(static_cast<unsigned char>(word[run_end]))) {
            sink.put(word + i, run_end + 1 - i);  // the user's own escape, kept as it stands
            i = run_end + 1;
            continue;
        }
        std::size_t spaces_end = span_of(word, run_end, length, is_space_byte);
        if (spaces_end > run_end) {
            sink.put('"');
            sink.put(word + i, spaces_end - i);
            sink.put('"');
            i = spaces_end;
            continue;
        }
        if (run_end > i) {
            sink.put(word + i, run_end - i);
            i = run_end;
            continue;
        }
        if (is_quote(static_cast<unsigned char>(c))) sink.put('\\');
        sink.put(c);
        ++i;
    }
    // The splitter cuts trailing blanks, tabs and carriage returns off the text, also when
    // they are the partner of a lead byte; an empty quoted stretch behind them keeps them.
    if (last && ends_in_pair && is_trimmed_at_end(static_cast<unsigned char>(word[length - 1])))
        sink.put("\"\"", 2);
}

void encode_tail(std::span<char* const> words, TextEncoding encoding, TailSink& sink) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) sink.put(' ');
        encode_word(words[i], i + 1 == words.size(), encoding, sink);
    }
}

}  // namespace

const char* word_that_cannot_pass(std::span<char* const> words, TextEncoding encoding) {
    if (words.size() < 2) return nullptr;
    for (char* const word : words.first(words.size() - 1)) {
        const std::size_t length = std::strlen(word);
        std::size_t i = 0;
        while (i + 1 < length)
            i += starts_pair(encoding, static_cast<unsigned char>(word[i])) ? 2 : 1;
        if (i + 1 == length && starts_pair(encoding, static_cast<unsigned char>(word[i])))
            return word;
    }
    return nullptr;
}

std::size_t command_tail_length(std::span<char* const> words, TextEncoding encoding) {
    TailSink sink{nullptr, 0};
    encode_tail(words, encoding, sink);
    return sink.length;
}

char* write_command_tail(std::span<char* const> words, char* out, TextEncoding encoding) {
    TailSink sink{out, 0};
    encode_tail(words, encoding, sink);
    return out + sink.length;
}
