// SPDX-License-Identifier: MIT
#include "tests/models/reference_utf8_converter.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "convert/rule_table.hpp"
#include "convert/unicode_tables.hpp"
#include "tests/models/reference_columns.hpp"
#include "tests/models/reference_rules.hpp"

namespace {

// A character of the input: its bytes, and its code point when they are a well-formed sequence.
struct Char {
    std::string bytes;
    // Empty for a byte outside a well-formed sequence; such a byte matches no rule, counts one
    // column and is copied as it is.
    std::optional<char32_t> code;
    bool crlf = false;
};

// Decodes by the table of well-formed sequences: lead byte, then the allowed range of each
// following byte.
std::optional<std::size_t> sequence_length(std::string_view s, std::size_t pos) {
    // Does not check the end of the input: pos must lie inside it, and the length test below comes
    // before the following bytes are read.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    unsigned char b = byte(0);
    struct Form {
        unsigned char lead_low, lead_high, second_low, second_high;
        std::size_t length;
    };
    // The second-byte ranges rule out what the lead byte alone would let through: overlong forms
    // after 0xE0 and 0xF0, surrogates after 0xED, and values above U+10FFFF after 0xF4. 0xC0, 0xC1
    // and 0xF5 upwards have no row.
    static const Form forms[] = {
        {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    for (const Form& f : forms) {
        if (b < f.lead_low || b > f.lead_high) continue;
        // The lead ranges do not overlap, so the one row that fits decides, and a sequence cut off
        // by the end of the input is malformed.
        if (pos + f.length > s.size()) return std::nullopt;
        for (std::size_t i = 1; i < f.length; ++i) {
            unsigned char low = i == 1 ? f.second_low : 0x80;
            unsigned char high = i == 1 ? f.second_high : 0xBF;
            if (byte(i) < low || byte(i) > high) return std::nullopt;
        }
        return f.length;
    }
    return std::nullopt;
}

// Expects bytes that sequence_length has accepted and checks nothing itself. For 0xE3 0x80 0x82 it
// joins 3 << 12, 0 << 6 and 2 to 0x3002.
char32_t code_of(std::string_view bytes) {
    auto b = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
    };
    switch (bytes.size()) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
    }
}

// The inverse of code_of: 0x3002 becomes 0xE3, 0x80 and 0x82 again.
std::string encode(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// A rule text decoded: its code points.
struct Text {
    // Set even for an empty text; only a null one leaves it false, and run chooses between
    // kana_case and rule_case by it.
    bool present = false;
    std::vector<char32_t> codes;
};

Text decode(const RuleText& text) {
    Text t;
    if (text.text == nullptr) return t;
    t.present = true;
    const auto* p = reinterpret_cast<const unsigned char*>(text.text);
    while (*p != 0) {
        // A lead byte right before the terminator is decoded as a single byte, so the loop cannot
        // step over the terminator.
        if (is_sjis_lead(p[0]) && p[1] != 0) {
            t.codes.push_back(cp932_pair[cp932_lead_row(p[0])][p[1]]);
            p += 2;
        } else {
            t.codes.push_back(cp932_single[p[0]]);
            p += 1;
        }
    }
    return t;
}

// Holds no widths, unlike the rows it is made from: columns are counted from the code points.
struct Rule {
    char32_t source;
    Text replacement, voiced, semi_voiced;
};

std::vector<Rule> decoded_rules(const RuleSet& set) {
    std::vector<Rule> rules;
    for (const WidthRule* row = set.rows; row->source.text != nullptr; ++row)
        rules.push_back({decode(row->source).codes.at(0), decode(row->replacement),
                         decode(row->voiced), decode(row->semi_voiced)});
    return rules;
}

int width_of(const Text& text) {
    int width = 0;
    for (char32_t c : text.codes) width += code_point_width(c);
    return width;
}

// U+3002 is the ideographic full stop and U+3001 the ideographic comma.
bool is_stop_or_comma(char32_t c) {
    return c == 0x3002 || c == 0x3001;
}

// Serves one conversion, as nothing resets its state. The rules are decoded into its own vector
// when it is constructed.
class Reference {
  public:
    Reference(std::string_view input, bool align, bool punct_align, const RuleSet& set)
        : input_(input), align_(align), punct_align_(punct_align), rules_(decoded_rules(set)) {}

    std::string run() {
        for (;;) {
            Char c;
            // A character read ahead by kana_case goes through the full choice of cases here,
            // before any further input.
            if (lookahead) {
                c = *lookahead;
                lookahead.reset();
            } else if (!read_char(c)) {
                break;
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
        std::optional<std::size_t> length = sequence_length(input_, pos_);
        if (!length) {
            // Only one byte is taken, so decoding starts again at the very next one: 0xE3 0x80
            // 0x41 gives two malformed single bytes and then the letter A.
            c.bytes = input_.substr(pos_, 1);
            ++pos_;
            return true;
        }
        c.bytes = input_.substr(pos_, *length);
        c.code = code_of(c.bytes);
        pos_ += *length;
        if (c.code == U'\r' && pos_ < input_.size() && input_[pos_] == '\n') {
            ++pos_;
            c.bytes = "\r\n";
            // The code makes the pair a newline for find and plain_case, while bytes keeps both
            // characters for the output.
            c.code = U'\n';
            c.crlf = true;
        }
        return true;
    }

    // A JIS form is looked up as the code page 932 character it stands for.
    const Rule* find(const Char& c) const {
        if (!c.code) return nullptr;
        char32_t code = *c.code;
        for (std::size_t i = 0; i < jis_form_count; ++i)
            if (jis_forms[i].jis_form == code) code = jis_forms[i].cp932;
        for (const Rule& rule : rules_)
            if (rule.source == code) return &rule;
        return nullptr;
    }

    int width(const Char& c) const { return c.code ? code_point_width(*c.code) : 1; }

    // The column advance is summed from the code points written, not taken from the width in the
    // rule row.
    void write_text(const Text& text) {
        for (char32_t c : text.codes) out_ += encode(c);
        col_.out_column += width_of(text);
    }

    void plain_case(const Char& c) {
        // A malformed byte has no code, and an empty optional is unequal to every character, so it
        // cannot pass for a blank or a newline.
        if (align_ && c.code == U' ') {
            if (!col_.blank_pending) col_.start_run();
            ++col_.in_column;
            return;
        }
        if (c.code == U'\n') {
            col_.in_column = 0;
            col_.out_column = 0;
            // Blanks still pending at a newline are left out of the output.
            col_.blank_pending = false;
        } else if (col_.blank_pending) {
            col_.end_blank_run(out_);
        }
        out_ += c.bytes;
        // Both columns move by the same amount, so a copied character leaves the gap between input
        // and output as it was.
        col_.in_column += c.crlf ? 1 : width(c);
        col_.out_column += c.crlf ? 1 : width(c);
        // From here a run is pending even if no blank follows: a gap left by narrower replacements
        // is filled before the next character on the line.
        if (punct_align_ && c.code && is_stop_or_comma(*c.code)) col_.start_run();
    }

    void kana_case(const Rule& rule) {
        // Ending the run first keeps the kana's own width out of the number of blanks.
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += code_point_width(rule.source);
        Char next;
        if (read_char(next)) lookahead = next;
        // Only the half-width marks U+FF9E and U+FF9F combine with the kana. Any other character,
        // or a mark for which the rule has no form, stays in lookahead and is converted by itself.
        if (rule.voiced.present && lookahead && lookahead->code == U'\uFF9E') {
            col_.in_column += width(*lookahead);
            write_text(rule.voiced);
            lookahead.reset();
        } else if (rule.semi_voiced.present && lookahead && lookahead->code == U'\uFF9F') {
            col_.in_column += width(*lookahead);
            write_text(rule.semi_voiced);
            lookahead.reset();
        } else {
            write_text(rule.replacement);
        }
    }

    void rule_case(const Rule& rule) {
        const std::vector<char32_t>& text = rule.replacement.codes;
        // The size is tested first because a replacement may have fewer than two code points. Two
        // leading spaces mean a blank replacement, which extends the run instead of being written.
        if (align_ && text.size() >= 2 && text[0] == U' ' && text[1] == U' ') {
            if (!col_.blank_pending) col_.start_run();
            // Only the input side advances; out_column follows when end_blank_run writes the
            // blanks.
            col_.in_column += code_point_width(rule.source);
            return;
        }
        if (col_.blank_pending) col_.end_blank_run(out_);
        col_.in_column += code_point_width(rule.source);
        write_text(rule.replacement);
        // Judges the replacement's first code point, so a source that turns into a stop or comma
        // starts a run just as a copied one does in plain_case.
        if (punct_align_ && !text.empty() && is_stop_or_comma(text[0])) col_.start_run();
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

std::string reference_utf8_convert(std::string_view input, bool align, bool punct_align,
                                   bool wide_paren) {
    return Reference(input, align, punct_align, reference_rules(wide_paren)).run();
}
