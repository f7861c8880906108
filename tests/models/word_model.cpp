// SPDX-License-Identifier: MIT
#include "tests/models/word_model.hpp"

namespace {

using Byte = unsigned char;

// 0xA0 to 0xDF stay out of both ranges because code page 932 uses them for single-byte characters
// such as half-width katakana.
bool lead(Byte c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool blank_or_tab(Byte c) {
    return c == ' ' || c == '\t';
}
bool separates_words(Byte c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool quote(Byte c) {
    return c == '\'' || c == '"';
}
bool escapable(Byte c) {
    return c == '\'' || c == '"' || c == '{';
}

Byte at(std::string_view text, std::size_t i) {
    return static_cast<Byte>(text[i]);
}

}  // namespace

// One pass builds both spellings of each word. They differ only at an unquoted, unescaped brace,
// which is "{" in literal and 0x7F in pattern.
std::vector<ModelWord> model_words(std::string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::size_t begin = 0;
    while (begin < text.size() && blank_or_tab(at(text, begin))) ++begin;
    std::size_t end = text.size();
    while (end > begin && (blank_or_tab(at(text, end - 1)) || at(text, end - 1) == '\r')) --end;
    text = text.substr(begin, end - begin);

    std::vector<ModelWord> words;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && separates_words(at(text, i))) ++i;
        if (i == text.size()) break;
        ModelWord word;
        Byte open = 0;  // the quote character of the stretch in progress
        // The body runs before the separator test, so a pair of quotes with nothing between them
        // still gives an empty word.
        do {
            const Byte c = at(text, i);
            const bool has_next = i + 1 < text.size();
            // The pair is copied whole, so a second byte of 0x5C never starts an escape. The
            // continue goes to the loop condition, so i must already be past both bytes.
            if (lead(c) && has_next) {
                word.literal.append(text.substr(i, 2));
                word.pattern.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            if (open == 0 && (c == '*' || c == '?' || c == '[' || c == '{')) word.wildcard = true;
            if (open != 0 && c == open) {
                open = 0;
            } else if (open == 0 && quote(c)) {
                // Inside a stretch the other quote character is plain text: "it's" gives it's. A
                // stretch left unclosed runs to the end of the text.
                open = c;
            } else if (c == '\\' && has_next && escapable(at(text, i + 1))) {
                // Escapes work inside quotes too. Stepping over the backslash here also keeps an
                // escaped brace from setting wildcard.
                ++i;
                word.literal += text[i];
                word.pattern += text[i];
            } else if (open == 0 && c == '{') {
                word.literal += '{';
                word.pattern += '\x7F';
            } else {
                word.literal += static_cast<char>(c);
                word.pattern += static_cast<char>(c);
            }
            ++i;
        } while (i < text.size() && (open != 0 || !separates_words(at(text, i))));
        words.push_back(std::move(word));
    }
    return words;
}

std::string model_lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        const auto c = static_cast<Byte>(lowered[i]);
        // A second byte can fall in the range of A to Z: 0x83 0x41 must stay unchanged.
        if (lead(c) && i + 1 < lowered.size()) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            lowered[i] = static_cast<char>(c + 0x20);
        }
    }
    return lowered;
}

std::string model_round_trip(std::string_view word, bool last) {
    std::string back;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const Byte c = at(word, i);
        const bool has_next = i + 1 < word.size();
        if (lead(c)) {
            back += static_cast<char>(c);
            if (has_next) {
                back += word[++i];
            } else if (!last) {
                // In model_words a lead byte takes even a following blank as its second byte.
                back += '/';
            }
        } else if (c == '\\' && has_next && escapable(at(word, i + 1))) {
            back += word[++i];
        } else {
            back += static_cast<char>(c);
        }
    }
    return back;
}
