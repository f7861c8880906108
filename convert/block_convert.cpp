// SPDX-License-Identifier: MIT
#include "convert/block_convert.hpp"

#include <cstring>
#include <utility>

#include "convert/char_table.hpp"
#include "convert/path_parts.hpp"

namespace {

// A text of a rule that the block converter can write: one or two bytes, as many columns.
bool fits(const OutputText& text) {
    return text.present && text.length >= 1 && text.length <= 2 && text.width == text.length;
}

// The one-byte rules: a replacement of one or two bytes; a kana's forms of two bytes that
// differ from its replacement in the second byte only.
bool derive_singles(BlockTables& t, const CharTable& table) {
    int low = -1, high = -1;
    for (int b = 0; b < 256; ++b) {
        if (table.stream.kinds[1][b] != CharKind::single) continue;
        if (b == ' ' || b == '\n' || b == '\r') return false;
        if (low < 0) low = b;
        high = b;
    }
    if (low < 0) low = high = 0;
    if (high - low >= 64) return false;
    t.single_base = static_cast<unsigned char>(low);
    for (int b = low; b <= high; ++b) {
        if (table.stream.kinds[1][b] != CharKind::single) continue;
        const RuleAction& rule = table.stream.rules[table.stream.single_actions[b].code];
        if (!fits(rule.replacement) || rule.source_width != 1 || rule.blank_like) return false;
        const int i = b - low;
        t.single_first[i] = rule.replacement.bytes[0];
        t.single_second[i] = rule.replacement.length == 2 ? rule.replacement.bytes[1] : 0;
        for (const auto& [form, add] : {std::pair{&rule.voiced, t.voiced_add + i},
                                        std::pair{&rule.semi_voiced, t.semi_voiced_add + i}}) {
            if (!form->present) continue;
            if (!fits(*form) || form->length != 2 || rule.replacement.length != 2 ||
                rule.stop_or_comma || form->bytes[0] != rule.replacement.bytes[0] ||
                form->bytes[1] == rule.replacement.bytes[1])
                return false;
            *add = static_cast<unsigned char>(form->bytes[1] - rule.replacement.bytes[1]);
        }
    }
    return true;
}

// The entry of a small table of 16 that matches, the next one added when none does: -1 when
// the table is full. count is the entries so far.
template <typename Matches, typename Add>
int entry_of(int& count, const Matches& matches, const Add& add) {
    int k = 0;
    while (k < count && !matches(k)) ++k;
    if (k == 16) return -1;
    if (k == count) {
        add(k);
        ++count;
    }
    return k;
}

// The classes of the one-byte rules: by the first byte of the replacement and what the forms
// add to the second.
bool derive_single_classes(BlockTables& t) {
    int classes = 1;  // class 0, no rule, is all zeros
    for (int i = 0; i < 64; ++i) {
        if (t.single_first[i] == 0) continue;
        const int c = entry_of(
            classes,
            [&](int k) {
                return t.class_first[k] == t.single_first[i] &&
                       t.class_voiced_add[k] == t.voiced_add[i] &&
                       t.class_semi_voiced_add[k] == t.semi_voiced_add[i];
            },
            [&](int k) {
                t.class_first[k] = t.single_first[i];
                t.class_voiced_add[k] = t.voiced_add[i];
                t.class_semi_voiced_add[k] = t.semi_voiced_add[i];
            });
        if (c < 0) return false;
        t.single_class[i] = static_cast<unsigned char>(c);
    }
    return true;
}

// The double-byte rules: under at most two lead bytes, their second bytes within 128 codes,
// replacements of one or two bytes and no voiced forms.
bool derive_pairs(BlockTables& t, const CharTable& table) {
    int leads = 0, low = 256, high = -1;
    for (int lead = 0; lead < 256; ++lead) {
        if (table.stream.kinds[1][lead] != CharKind::lead) continue;
        if (leads == 2) return false;
        t.leads[leads++] = static_cast<unsigned char>(lead);
        for (int second = 0; second < 256; ++second) {
            if (table.lead_actions[lead][second].code == 0) continue;
            if (second < low) low = second;
            if (second > high) high = second;
        }
    }
    if (leads == 0) t.leads[0] = 0x81;  // its empty row finds nothing
    if (leads < 2) t.leads[1] = t.leads[0];
    if (high < 0) low = high = 0;
    if (high - low >= 128) return false;
    t.trail_base = static_cast<unsigned char>(low);
    t.pair_rows = (high - low) / 16 + 1;
    int texts = 1;  // the two-byte replacements, two blanks first
    t.pair_text_first[0] = t.pair_text_second[0] = ' ';
    for (int n = 0; n < leads; ++n) {
        for (int second = low; second <= high; ++second) {
            const CharAction& action = table.lead_actions[t.leads[n]][second];
            if (action.code == 0) continue;
            const RuleAction& rule = table.stream.rules[action.code];
            if (!fits(rule.replacement) || rule.source_width != 2 || rule.voiced.present ||
                rule.semi_voiced.present)
                return false;
            const unsigned char first = rule.replacement.bytes[0];
            const unsigned char text_second =
                rule.replacement.length == 2 ? rule.replacement.bytes[1] : 0;
            if (text_second == 0 && first >= 0x80) return false;
            t.pair_first[n][second - low] = first;
            t.pair_second[n][second - low] = text_second;
            t.pair_short[n][second - low] = first;
            if (text_second == 0) continue;
            const int k = entry_of(
                texts,
                [&](int j) {
                    return t.pair_text_first[j] == first && t.pair_text_second[j] == text_second;
                },
                [&](int j) {
                    t.pair_text_first[j] = first;
                    t.pair_text_second[j] = text_second;
                });
            if (k < 0) return false;
            t.pair_short[n][second - low] = static_cast<unsigned char>(pair_text_mark + k);
        }
    }
    if (leads < 2) {
        std::memcpy(t.pair_first[1], t.pair_first[0], sizeof t.pair_first[0]);
        std::memcpy(t.pair_second[1], t.pair_second[0], sizeof t.pair_second[0]);
        std::memcpy(t.pair_short[1], t.pair_short[0], sizeof t.pair_short[0]);
    }
    return true;
}

}  // namespace

void build_block_tables(BlockTables& tables, const CharTable& table) {
    BlockTables t{};
    t.usable = derive_singles(t, table) && derive_single_classes(t) && derive_pairs(t, table);
    tables = t;
}

BlockResult convert_blocks(SimdPath path, const BlockTables& tables, BlockCursor cursor,
                           const unsigned char* in_end, const unsigned char* in_stop,
                           const unsigned char* out_limit, const BlockOptions& options) {
    return path_parts(path).shift_jis_blocks(tables, cursor, in_end, in_stop, out_limit, options);
}
