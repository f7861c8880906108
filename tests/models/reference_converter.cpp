// SPDX-License-Identifier: MIT
#include "tests/models/reference_converter.hpp"

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "convert/rule_index.hpp"
#include "tests/models/reference_columns.hpp"
#include "tests/models/reference_rules.hpp"

namespace {

// A character: a first byte and, after a lead byte, the byte that follows it whatever it is.
// A CR LF pair is the one newline character.
struct Char {
    unsigned char first = 0;
    unsigned char second = 0;
    // Stays false for a lead byte that ends the input, which keeps it apart from a pair whose
    // second byte is 0.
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

// Holds the state of one conversion. Position, output and columns are not reset, so an object
// serves for one call of run. The rule set is held by reference and must outlive the object.
class Reference {
  public:
    Reference(std::string_view input, bool align, bool punct_align, const RuleSet& rules)
        : input_(input), align_(align), punct_align_(punct_align), rules_(rules) {}

    std::string run() {
        for (;;) {
            // 1. Take the next character.
            Char c;
            // The character read ahead comes before the rest of the input; reading first would
            // swap the two.
            if (lookahead) {
                c = *lookahead;
                lookahead.reset();
            } else if (!read_char(c)) {
                break;  // the end of the input drops a pending run
            }
            // 2. Look it up.
            const WidthRule* rule = find_rule(rules_, c.first, c.has_second ? c.second : 0);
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
            // The second byte is not checked: 0x81 followed by a line feed is one character, and
            // plain_case does not see a newline in it.
            if (pos_ < input_.size()) {
                c.second = static_cast<unsigned char>(input_[pos_++]);
                c.has_second = true;
            }
        } else if (c.first == '\r' && pos_ < input_.size() && input_[pos_] == '\n') {
            ++pos_;
            // With the line feed as first byte, the lookup and plain_case treat the pair as a
            // newline; crlf lets plain_case write the carriage return back.
            c.first = '\n';
            c.crlf = true;
        }
        return true;
    }

    // Moves the output column only. The callers add the source's width to in_column, and this
    // difference in widths is what a later run of blanks makes up.
    void write_text(const RuleText& text) {
        out_ += text.text;
        col_.out_column += text.width;
    }

    void plain_case(const Char& c) {
        if (align_ && c.first == ' ' && !c.has_second) {
            // A run already pending, from an earlier blank or from a stop or comma, keeps its
            // start column.
            if (!col_.blank_pending) col_.start_run();
            ++col_.in_column;
            return;
        }
        if (c.first == '\n' && !c.has_second) {
            col_.in_column = 0;
            col_.out_column = 0;
            // Blanks pending at the end of a line are dropped, not written.
            col_.blank_pending = false;
        } else if (col_.blank_pending) {
            col_.end_blank_run(out_);
        }
        if (c.crlf) out_ += '\r';
        out_ += static_cast<char>(c.first);
        // The newline is counted as well, so both columns stand at 1 after it. Only their
        // difference matters to a run, so the shared offset has no effect.
        ++col_.in_column;
        ++col_.out_column;
        if (c.has_second) {
            out_ += static_cast<char>(c.second);
            ++col_.in_column;
            ++col_.out_column;
        }
        // The run starts right behind the mark, before any blank is read. With in_column 10 and
        // out_column 8, the next character on the line is preceded by two blanks.
        if (punct_align_ && c.has_second && is_stop_or_comma(c.first, c.second)) col_.start_run();
    }

    void kana_case(const WidthRule& rule) {
        // The run must end before the source is counted, or the blanks would also cover the kana's
        // own columns: with a run from column 0 to 2 and a source of width 1, three blanks instead
        // of two.
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += rule.source.width;
        Char next;
        // At the end of the input lookahead stays empty and the plain replacement is written. A
        // character that is no fitting mark stays in lookahead, and run handles it next as a
        // character of its own.
        if (read_char(next)) lookahead = next;
        if (rule.voiced.text != nullptr && lookahead && is_voiced_mark(*lookahead)) {
            ++col_.in_column;
            write_text(rule.voiced);
            lookahead.reset();
        } else if (rule.semi_voiced.text != nullptr && lookahead &&
                   is_semi_voiced_mark(*lookahead)) {
            ++col_.in_column;
            write_text(rule.semi_voiced);
            lookahead.reset();
        } else {
            write_text(rule.replacement);
        }
    }

    void rule_case(const WidthRule& rule) {
        const char* text = rule.replacement.text;
        // A replacement that begins with two spaces joins the run instead of being written, so
        // only the source's width is counted here.
        if (align_ && text[0] == ' ' && text[1] == ' ') {
            if (!col_.blank_pending) col_.start_run();
            col_.in_column += rule.source.width;
            return;
        }
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += rule.source.width;
        write_text(rule.replacement);
        // An empty replacement ends at text[0], so text[1] may be read only after this test.
        if (punct_align_ && text[0] != '\0' &&
            is_stop_or_comma(static_cast<unsigned char>(text[0]),
                             static_cast<unsigned char>(text[1])))
            col_.start_run();
    }

    std::string_view input_;
    std::size_t pos_ = 0;
    bool align_;
    bool punct_align_;
    const RuleSet& rules_;
    std::string out_;

    // The state of one call.
    ReferenceColumns col_;
    std::optional<Char> lookahead;  // the character read ahead behind a kana with voiced forms
};

}  // namespace

std::string reference_convert(std::string_view input, bool align, bool punct_align,
                              bool wide_paren) {
    return Reference(input, align, punct_align, reference_rules(wide_paren)).run();
}
