// SPDX-License-Identifier: MIT
#include "tests/models/reference_converter.hpp"

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "convert/rule_index.hpp"

namespace {

// A character: a first byte and, after a lead byte, the byte that follows it whatever it is.
// A CR LF pair is the one newline character.
struct Char {
    unsigned char first = 0;
    unsigned char second = 0;
    bool has_second = false;
    bool crlf = false;
};

bool is_voiced_mark(const Char& c) {
    return c.first == 0xDE && !c.has_second;
}
bool is_semi_voiced_mark(const Char& c) {
    return c.first == 0xDF && !c.has_second;
}
bool is_stop_or_comma(unsigned char first, unsigned char second) {
    return first == 0x81 && (second == 0x42 || second == 0x41);
}

class Reference {
  public:
    Reference(std::string_view input, bool align, bool punct_align)
        : input_(input), align_(align), punct_align_(punct_align) {}

    std::string run() {
        for (;;) {
            // 1. Take the next character.
            Char c;
            if (lookahead) {
                c = *lookahead;
                lookahead.reset();
            } else if (!read_char(c)) {
                break;  // the end of the input drops a pending run
            }
            // 2. Look it up.
            const WidthRule* rule = find_rule(c.first, c.has_second ? c.second : 0);
            // 3. The first case that fits.
            if (rule == nullptr) {
                plain_case(c);
            } else if (rule->voiced.text != nullptr || rule->semi_voiced.text != nullptr) {
                kana_case(*rule);
            } else {
                rule_case(*rule);
            }
        }
        return out_;
    }

  private:
    bool read_char(Char& c) {
        if (pos_ == input_.size()) return false;
        c = Char{};
        c.first = static_cast<unsigned char>(input_[pos_++]);
        if (is_sjis_lead(c.first)) {
            if (pos_ < input_.size()) {
                c.second = static_cast<unsigned char>(input_[pos_++]);
                c.has_second = true;
            }
        } else if (c.first == '\r' && pos_ < input_.size() && input_[pos_] == '\n') {
            ++pos_;
            c.first = '\n';
            c.crlf = true;
        }
        return true;
    }

    void start_run() {
        blank_pending = true;
        blank_start = out_column;
    }

    void end_blank_run() {
        blank_pending = false;
        for (std::int64_t n = in_column - blank_start; n > 0; --n) {
            out_ += ' ';
            ++out_column;
        }
    }

    void write_text(const RuleText& text) {
        out_ += text.text;
        out_column += text.width;
    }

    void plain_case(const Char& c) {
        if (align_ && c.first == ' ' && !c.has_second) {
            if (!blank_pending) start_run();
            ++in_column;
            return;
        }
        if (c.first == '\n' && !c.has_second) {
            in_column = 0;
            out_column = 0;
            blank_pending = false;
        } else if (blank_pending) {
            end_blank_run();
        }
        if (c.crlf) out_ += '\r';
        out_ += static_cast<char>(c.first);
        ++in_column;
        ++out_column;
        if (c.has_second) {
            out_ += static_cast<char>(c.second);
            ++in_column;
            ++out_column;
        }
        if (punct_align_ && c.has_second && is_stop_or_comma(c.first, c.second)) start_run();
    }

    void kana_case(const WidthRule& rule) {
        if (blank_pending) end_blank_run();
        in_column += rule.source.width;
        Char next;
        if (read_char(next)) lookahead = next;
        if (rule.voiced.text != nullptr && lookahead && is_voiced_mark(*lookahead)) {
            ++in_column;
            write_text(rule.voiced);
            lookahead.reset();
        } else if (rule.semi_voiced.text != nullptr && lookahead &&
                   is_semi_voiced_mark(*lookahead)) {
            ++in_column;
            write_text(rule.semi_voiced);
            lookahead.reset();
        } else {
            write_text(rule.replacement);
        }
    }

    void rule_case(const WidthRule& rule) {
        const char* text = rule.replacement.text;
        if (align_ && text[0] == ' ' && text[1] == ' ') {
            if (!blank_pending) start_run();
            in_column += rule.source.width;
            return;
        }
        if (blank_pending) end_blank_run();
        in_column += rule.source.width;
        write_text(rule.replacement);
        if (punct_align_ && text[0] != '\0' &&
            is_stop_or_comma(static_cast<unsigned char>(text[0]),
                             static_cast<unsigned char>(text[1])))
            start_run();
    }

    std::string_view input_;
    std::size_t pos_ = 0;
    bool align_;
    bool punct_align_;
    std::string out_;

    // The state of one call.
    std::int64_t in_column = 0;     // display columns of input taken on the current line
    std::int64_t out_column = 0;    // display columns written on the current line
    bool blank_pending = false;     // a run of blanks has been read and not written yet
    std::int64_t blank_start = 0;   // the output column at which the pending run began
    std::optional<Char> lookahead;  // the character read ahead behind a kana with voiced forms
};

}  // namespace

std::string reference_convert(std::string_view input, bool align, bool punct_align) {
    return Reference(input, align, punct_align).run();
}
