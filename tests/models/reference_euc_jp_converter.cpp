// SPDX-License-Identifier: MIT
#include "tests/models/reference_euc_jp_converter.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/rule_index.hpp"
#include "tests/models/reference_columns.hpp"
#include "tests/models/reference_rules.hpp"

namespace {

// A character of the input: its bytes and its columns. A CR LF pair is the one newline.
struct Char {
    std::string bytes;
    // Counts for characters other than CR LF, which plain_case takes as one column.
    int width = 1;
    bool crlf = false;
};

bool in(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the character at pos: 3, 2 or 1 byte.
std::size_t char_length(std::string_view s, std::size_t pos) {
    // Past the end this yields 0, which lies in none of the ranges, so a cut-off sequence falls
    // apart into single bytes: 0x8F 0xA1 at the end of the input gives 0x8F alone, then 0xA1
    // alone.
    auto at = [&](std::size_t i) {
        return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : 0;
    };
    const unsigned char b = at(0);
    if (b == 0x8F && in(at(1), 0xA1, 0xFE) && in(at(2), 0xA1, 0xFE)) return 3;
    if (b == 0x8E && in(at(1), 0xA1, 0xDF)) return 2;
    if (in(b, 0xA1, 0xFE) && in(at(1), 0xA1, 0xFE)) return 2;
    return 1;
}

// Takes a character as char_length cuts it: a half-width kana has two bytes but one column, while
// the other two-byte and the three-byte characters have two columns.
int width_of_char(std::string_view bytes) {
    if (bytes.size() == 1) return 1;
    return static_cast<unsigned char>(bytes[0]) == 0x8E ? 1 : 2;
}

// A Shift-JIS rule text in EUC-JP: a double-byte code through its JIS row and cell, a
// half-width kana behind 0x8E, ASCII as it is.
std::string to_euc_jp(const char* text) {
    std::string out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else if (in(*p, 0xA1, 0xDF)) {
            out += '\x8E';
            out += static_cast<char>(*p);
        } else {
            const unsigned lead = p[0];
            const unsigned trail = p[1];
            // Each lead byte covers two rows, and the two lead ranges join without a gap: 0x9F
            // gives 0x5E and 0xE0 gives 0x60. For 0x83 0x41 the row is 2 * 0x13 = 0x26, lowered to
            // 0x25 below because the trail is under 0x9F; the cell is 0x41 - 0x1F = 0x22, and the
            // result is 0xA5 0xA2.
            unsigned row = 2 * (lead <= 0x9F ? lead - 0x70 : lead - 0xB0);
            unsigned cell;
            if (trail < 0x9F) {
                row -= 1;
                // Trail bytes skip 0x7F, so those from 0x80 on subtract one more to keep the cells
                // contiguous: 0x7E gives 0x5F and 0x80 gives 0x60.
                cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
            } else {
                cell = trail - 0x7E;
            }
            out += static_cast<char>(row | 0x80);
            out += static_cast<char>(cell | 0x80);
            // Steps over the trail byte, so a lead byte in a rule text must have its trail byte
            // before the terminator.
            ++p;
        }
    }
    return out;
}

struct Text {
    // Tells a text the row does not have from one that is empty; run picks kana_case by it.
    bool present = false;
    std::string bytes;
    int width = 0;
};

// The width is taken from the row as it stands, since the move to EUC-JP changes the bytes and not
// the columns.
Text moved(const RuleText& text) {
    if (text.text == nullptr) return {};
    return {true, to_euc_jp(text.text), text.width};
}

struct Rule {
    std::string source;
    int source_width;
    Text replacement, voiced, semi_voiced;
};

std::vector<Rule> moved_rules(const RuleSet& set) {
    std::vector<Rule> rules;
    // The row with a null source text ends the table. The order of the rows is kept because find
    // returns the first match.
    for (const WidthRule* row = set.rows; row->source.text != nullptr; ++row)
        rules.push_back({to_euc_jp(row->source.text), row->source.width, moved(row->replacement),
                         moved(row->voiced), moved(row->semi_voiced)});
    return rules;
}

// These are the results of to_euc_jp for the Shift-JIS codes: 0x81 0x42 has row 0x21 and cell
// 0x23, hence 0xA1 0xA3.
const std::string full_stop = "\xA1\xA3";
const std::string comma = "\xA1\xA2";
const std::string voiced_mark = "\x8E\xDE";
const std::string semi_voiced_mark = "\x8E\xDF";

// compare stops at the end of a shorter text, so an empty or one-byte text simply does not match.
bool begins_with_stop_or_comma(const std::string& text) {
    return text.compare(0, 2, full_stop) == 0 || text.compare(0, 2, comma) == 0;
}

// Converts one input and is then used up, since position, output and columns are not reset. It
// keeps its own moved copy of the rules, so the set is needed only during construction.
class Reference {
  public:
    Reference(std::string_view input, bool align, bool punct_align, const RuleSet& set)
        : input_(input), align_(align), punct_align_(punct_align), rules_(moved_rules(set)) {}

    std::string run() {
        for (;;) {
            Char c;
            // Taken before new input, so that a character kana_case did not use keeps its place in
            // the order.
            if (lookahead) {
                c = *lookahead;
                lookahead.reset();
            } else if (!read_char(c)) {
                break;  // the end of the input drops a pending run
            }
            const Rule* rule = find(c);
            if (rule == nullptr) {
                plain_case(c);
            } else if (rule->voiced.present || rule->semi_voiced.present) {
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
        const std::size_t length = char_length(input_, pos_);
        c.bytes = input_.substr(pos_, length);
        c.width = width_of_char(c.bytes);
        pos_ += length;
        // Only a carriage return directly before a line feed is joined with it; one standing alone
        // stays an ordinary character of one column.
        if (c.bytes == "\r" && pos_ < input_.size() && input_[pos_] == '\n') {
            ++pos_;
            c.bytes = "\r\n";
            c.crlf = true;
        }
        return true;
    }

    const Rule* find(const Char& c) const {
        for (const Rule& rule : rules_)
            if (rule.source == c.bytes) return &rule;
        return nullptr;
    }

    void write_text(const Text& text) {
        out_ += text.bytes;
        col_.out_column += text.width;
    }

    void plain_case(const Char& c) {
        if (align_ && c.bytes == " ") {
            if (!col_.blank_pending) col_.start_run();
            ++col_.in_column;
            return;
        }
        // The bytes of a CR LF are not equal to a lone line feed, so the flag has to be tested
        // too.
        if (c.bytes == "\n" || c.crlf) {
            col_.in_column = 0;
            col_.out_column = 0;
            col_.blank_pending = false;
        } else if (col_.blank_pending) {
            col_.end_blank_run(out_);
        }
        out_ += c.bytes;
        col_.in_column += c.crlf ? 1 : c.width;
        col_.out_column += c.crlf ? 1 : c.width;
        // Starts a run without a blank: if the output is behind the input at this point, the next
        // character written on the line is moved back to its input column.
        if (punct_align_ && (c.bytes == full_stop || c.bytes == comma)) col_.start_run();
    }

    void kana_case(const Rule& rule) {
        // Pending blanks belong before the kana, so they are written before its width is added to
        // in_column.
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += rule.source_width;
        Char next;
        // Reads one character further to see whether a mark follows. If it fits neither form, it
        // stays in lookahead and run takes it next.
        if (read_char(next)) lookahead = next;
        if (rule.voiced.present && lookahead && lookahead->bytes == voiced_mark) {
            // The mark's column is counted as input although it is merged into one written text: a
            // kana of width 1 and its mark advance in_column by 2.
            col_.in_column += lookahead->width;
            write_text(rule.voiced);
            lookahead.reset();
        } else if (rule.semi_voiced.present && lookahead && lookahead->bytes == semi_voiced_mark) {
            col_.in_column += lookahead->width;
            write_text(rule.semi_voiced);
            lookahead.reset();
        } else {
            write_text(rule.replacement);
        }
    }

    void rule_case(const Rule& rule) {
        const std::string& text = rule.replacement.bytes;
        // The replacement's blanks are not written now; the source's width is added, and
        // end_blank_run later writes as many blanks as the input column asks for.
        if (align_ && text.compare(0, 2, "  ") == 0) {
            if (!col_.blank_pending) col_.start_run();
            col_.in_column += rule.source_width;
            return;
        }
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += rule.source_width;
        write_text(rule.replacement);
        // Tests the text written, not the source, so a rule that produces a stop or comma starts a
        // run as well.
        if (punct_align_ && begins_with_stop_or_comma(text)) col_.start_run();
    }

    std::string_view input_;
    std::size_t pos_ = 0;
    bool align_;
    bool punct_align_;
    std::vector<Rule> rules_;
    std::string out_;

    ReferenceColumns col_;
    std::optional<Char> lookahead;  // the character read ahead behind a kana with voiced forms
};

}  // namespace

std::string reference_euc_jp_convert(std::string_view input, bool align, bool punct_align,
                                     bool wide_paren) {
    return Reference(input, align, punct_align, reference_rules(wide_paren)).run();
}
