// SPDX-License-Identifier: MIT
// The rules in EUC-JP: every text of the rule rows moved through its JIS code equals glibc's
// reading of the Shift-JIS text as code page 932 written as EUC-JP-MS, and so does the JIS code
// of every double-byte code that the move covers.
#include <gtest/gtest.h>

#include <string>

#include "convert/euc_jp_rules.hpp"
#include "convert/rule_table.hpp"
#include "tests/support/show_bytes.hpp"
#include "tests/utf8_support.hpp"

namespace {

std::string bytes_of(const EucJpText& text) {
    return std::string(reinterpret_cast<const char*>(text.bytes), text.length);
}

// Known forms, among them the two kinds of source and the parentheses of option -1.
static_assert(jis_code_of_shift_jis(0x81, 0x40) == 0x2121);  // the full-width space
static_assert(jis_code_of_shift_jis(0x81, 0x7C) == 0x215D);  // the full-width minus
static_assert(jis_code_of_shift_jis(0x81, 0x80) == 0x2160);  // behind the hole at 0x7F
static_assert(jis_code_of_shift_jis(0x83, 0x9F) == 0x2621);  // the even row of a lead
static_assert(jis_code_of_shift_jis(0xEA, 0xA4) == 0x7426);  // the last kanji
static_assert(jis_code_of_shift_jis(0x81, 0x7F) == 0);
static_assert(jis_code_of_shift_jis(0xF0, 0x40) == 0);  // a user-defined code
static_assert(euc_jp_text({"\xB6", 1}).length == 2 && euc_jp_text({"\xB6", 1}).bytes[0] == 0x8E);
static_assert(euc_jp_text({"(", 1}).length == 1 && euc_jp_text({"(", 1}).width == 1);
static_assert(!euc_jp_text({nullptr, 0}).present);

TEST(EucJpRules, EveryTextAsIconvWritesIt) {
    int texts = 0;
    for (std::size_t i = 0; i < rule_count; ++i) {
        const WidthRule& row = rule_table[i];
        const EucJpRule rule = euc_jp_rule(row);
        const std::pair<const RuleText*, const EucJpText*> pairs[] = {
            {&row.source, &rule.source},
            {&row.replacement, &rule.replacement},
            {&row.voiced, &rule.voiced},
            {&row.semi_voiced, &rule.semi_voiced}};
        for (const auto& [text, euc] : pairs) {
            SCOPED_TRACE("row " + std::to_string(i));
            if (text->text == nullptr) {
                EXPECT_FALSE(euc->present);
                continue;
            }
            const std::optional<std::string> expected = iconv_all("EUC-JP-MS", "CP932", text->text);
            ASSERT_TRUE(expected) << show_bytes(text->text);
            ASSERT_TRUE(euc->present);
            EXPECT_EQ(show_bytes(bytes_of(*euc)), show_bytes(*expected));
            EXPECT_EQ(euc->width, text->width);
            ++texts;
        }
    }
    EXPECT_EQ(texts, 160 + 160 + 21 + 5);  // sources, replacements, voiced and semi-voiced forms
    // The narrowed parentheses are ASCII, the same in both encodings.
    EXPECT_EQ(bytes_of(euc_jp_text({"(", 1})), "(");
    EXPECT_EQ(bytes_of(euc_jp_text({")", 1})), ")");
}

TEST(EucJpRules, JisCodesOfEveryCoveredCode) {
    int covered = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const unsigned jis = jis_code_of_shift_jis(static_cast<unsigned char>(lead),
                                                       static_cast<unsigned char>(trail));
            const std::optional<std::string> euc = iconv_all("EUC-JP-MS", "CP932", code);
            if (jis == 0) {
                // Outside the arithmetic: iconv has no two-byte JIS X 0208 form for it either,
                // or the code is in row 13 or above row 84.
                EXPECT_TRUE(!euc || euc->size() != 2 || lead == 0x87 || lead >= 0xEB)
                    << show_bytes(code);
                continue;
            }
            if (!euc) continue;  // a hole of the code page
            const std::string expected{static_cast<char>((jis >> 8) | 0x80),
                                       static_cast<char>((jis & 0xFF) | 0x80)};
            ASSERT_EQ(show_bytes(*euc), show_bytes(expected)) << show_bytes(code);
            ++covered;
        }
    }
    EXPECT_EQ(covered, 6879);  // every character of JIS X 0208
}

}  // namespace
