// SPDX-License-Identifier: MIT
// The width rules in EUC-JP: each text of a rule row moved from Shift-JIS to EUC-JP through its
// JIS code (a double-byte code becomes the two bytes of its JIS X 0208 row and cell, each
// + 0x80; a half-width kana byte b becomes 0x8E b; ASCII stays). Everything here is constexpr,
// so the rows are checked when the program is compiled (convert/rule_table.cpp) and the
// EUC-JP tables are made from whichever rows a conversion uses, the narrowed parentheses
// included.
#pragma once

#include <cstdint>

#include "convert/rule_table.hpp"

struct EucJpText {
    bool present;
    std::uint8_t length;     // bytes
    std::int16_t width;      // columns: those of the Shift-JIS text
    unsigned char bytes[8];  // the EUC-JP form, zero-padded
};

struct EucJpRule {
    EucJpText source;
    EucJpText replacement;
    EucJpText voiced;
    EucJpText semi_voiced;
};

// The JIS X 0208 code (row and cell, each 0x21 to 0x7E, row in the high byte) of the
// Shift-JIS double-byte code lead, trail, for the rows 1 to 84 but row 13 (lead bytes 0x81 to
// 0x9F and 0xE0 to 0xEA, but 0x87); 0 for any other code. Code page 932's row 13 and the rows
// above 84 (its NEC and IBM characters and the user-defined rows) reach EUC-JP by table, not
// by this arithmetic: some of them are written as the JIS X 0208 or JIS X 0212 characters they
// duplicate.
constexpr unsigned jis_code_of_shift_jis(unsigned char lead, unsigned char trail) {
    const bool lead_ok =
        (lead >= 0x81 && lead <= 0x9F && lead != 0x87) || (lead >= 0xE0 && lead <= 0xEA);
    const bool trail_ok = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    if (!lead_ok || !trail_ok) return 0;
    // Each lead byte holds two rows: the cells of the odd row under 0x9F, the even row above.
    unsigned row = 2 * (lead <= 0x9F ? lead - 0x81u : lead - 0xC1u) + 0x21;
    unsigned cell = 0;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9Fu + 0x21;
    } else {
        cell = trail - 0x40u + 0x21 - (trail >= 0x80 ? 1 : 0);
    }
    return row << 8 | cell;
}

// The EUC-JP form of a Shift-JIS text whose characters are ASCII, half-width kana and JIS X
// 0208; absent when the text is, or when some character is none of those.
constexpr EucJpText euc_jp_text(const RuleText& text) {
    EucJpText out{};
    if (text.text == nullptr) return out;
    std::size_t length = 0;
    auto put = [&out, &length](unsigned byte) {
        if (length < sizeof out.bytes) out.bytes[length] = static_cast<unsigned char>(byte);
        ++length;
    };
    for (std::size_t i = 0; text.text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text.text[i]);
        if (c < 0x80) {
            put(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            put(0x8E);
            put(c);
        } else {
            const unsigned jis =
                jis_code_of_shift_jis(c, static_cast<unsigned char>(text.text[i + 1]));
            if (jis == 0) return EucJpText{};
            put((jis >> 8) | 0x80);
            put((jis & 0xFF) | 0x80);
            ++i;
        }
    }
    if (length >= sizeof out.bytes) return EucJpText{};  // room for the terminating zero
    out.present = true;
    out.length = static_cast<std::uint8_t>(length);
    out.width = text.width;
    return out;
}

constexpr EucJpRule euc_jp_rule(const WidthRule& row) {
    return {euc_jp_text(row.source), euc_jp_text(row.replacement), euc_jp_text(row.voiced),
            euc_jp_text(row.semi_voiced)};
}

// Whether every text that row has has an EUC-JP form.
constexpr bool has_euc_jp_form(const WidthRule& row) {
    const EucJpRule rule = euc_jp_rule(row);
    return (row.source.text == nullptr || rule.source.present) &&
           (row.replacement.text == nullptr || rule.replacement.present) &&
           (row.voiced.text == nullptr || rule.voiced.present) &&
           (row.semi_voiced.text == nullptr || rule.semi_voiced.present);
}
