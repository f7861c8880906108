#include "platform/command_tail.hpp"

#include <cstring>

#include "convert/sjis.hpp"

namespace {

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

bool is_space_byte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that the splitter trims off the end of the text.
bool is_trimmed_at_end(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool is_escapable(char c) {
    return c == '"' || c == '\'' || c == '{';
}

std::size_t span_of(const char* word, std::size_t from, std::size_t length, bool (*in)(char)) {
    std::size_t to = from;
    while (to < length && in(word[to])) ++to;
    return to;
}

void encode_word(const char* word, bool last, TailSink& sink) {
    std::size_t length = std::strlen(word);
    if (length == 0) {
        sink.put("\"\"", 2);
        return;
    }
    bool ends_in_pair = false;  // the last character written was a lead byte and its partner
    for (std::size_t i = 0; i < length;) {
        char c = word[i];
        ends_in_pair = false;
        if (is_sjis_lead(static_cast<unsigned char>(c))) {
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
        std::size_t run_end = span_of(word, i, length, [](char b) { return b == '\\'; });
        if (run_end > i && run_end < length && is_escapable(word[run_end])) {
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
        if (c == '"' || c == '\'') sink.put('\\');
        sink.put(c);
        ++i;
    }
    // The splitter cuts trailing blanks, tabs and carriage returns off the text, also when
    // they are the partner of a lead byte; an empty quoted stretch behind them keeps them.
    if (last && ends_in_pair && is_trimmed_at_end(word[length - 1])) sink.put("\"\"", 2);
}

void encode_tail(std::span<char* const> words, TailSink& sink) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) sink.put(' ');
        encode_word(words[i], i + 1 == words.size(), sink);
    }
}

}  // namespace

std::size_t command_tail_length(std::span<char* const> words) {
    TailSink sink{nullptr, 0};
    encode_tail(words, sink);
    return sink.length;
}

char* write_command_tail(std::span<char* const> words, char* out) {
    TailSink sink{out, 0};
    encode_tail(words, sink);
    return out + sink.length;
}
