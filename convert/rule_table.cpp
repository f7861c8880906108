// SPDX-License-Identifier: MIT
#include "convert/rule_table.hpp"

#include <algorithm>
#include <array>

#include "base/bytes.hpp"
#include "convert/euc_jp_rules.hpp"
#include "convert/rule_index.hpp"

namespace {

constexpr std::int16_t byte_length(const char* text) {
    std::int16_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

constexpr RuleText absent{nullptr, 0};

// The widths are stated by the kind of row, not measured, so that the checks below compare
// them with the byte lengths of the texts.

// A full-width symbol, digit or letter (two columns) that becomes one ASCII column.
constexpr WidthRule symbol(const char* source, const char* replacement) {
    return {{source, 2}, {replacement, 1}, absent, absent};
}

// A full-width character whose replacement keeps both of its columns.
constexpr WidthRule two_column_symbol(const char* source, const char* replacement) {
    return {{source, 2}, {replacement, 2}, absent, absent};
}

// A half-width kana (one column) that becomes full-width, with its voiced and semi-voiced
// forms when it has them.
constexpr WidthRule half_width(const char* source, const char* replacement,
                               const char* voiced = nullptr, const char* semi_voiced = nullptr) {
    return {{source, 1},
            {replacement, 2},
            voiced != nullptr ? RuleText{voiced, 2} : absent,
            semi_voiced != nullptr ? RuleText{semi_voiced, 2} : absent};
}

}  // namespace

constexpr std::array<WidthRule, rule_count + 1> rule_table = {{
    two_column_symbol("\x81\x40", "  "),                     //   0 　
    symbol("\x81\x49", "!"),                                 //   1 ！
    symbol("\x81\x68", "\""),                                //   2 ”
    symbol("\x81\x67", "\""),                                //   3 “
    symbol("\x81\x94", "#"),                                 //   4 ＃
    symbol("\x81\x90", "$"),                                 //   5 ＄
    symbol("\x81\x93", "%"),                                 //   6 ％
    symbol("\x81\x95", "&"),                                 //   7 ＆
    symbol("\x81\x66", "'"),                                 //   8 ’
    two_column_symbol("\x81\x69", " ("),                     //   9 （
    two_column_symbol("\x81\x6A", ") "),                     //  10 ）
    symbol("\x81\x96", "*"),                                 //  11 ＊
    symbol("\x81\x7B", "+"),                                 //  12 ＋
    symbol("\x81\x43", ","),                                 //  13 ，
    symbol("\x81\x7C", "-"),                                 //  14 －
    symbol("\x81\x44", "."),                                 //  15 ．
    symbol("\x81\x5E", "/"),                                 //  16 ／
    symbol("\x82\x4F", "0"),                                 //  17 ０
    symbol("\x82\x50", "1"),                                 //  18 １
    symbol("\x82\x51", "2"),                                 //  19 ２
    symbol("\x82\x52", "3"),                                 //  20 ３
    symbol("\x82\x53", "4"),                                 //  21 ４
    symbol("\x82\x54", "5"),                                 //  22 ５
    symbol("\x82\x55", "6"),                                 //  23 ６
    symbol("\x82\x56", "7"),                                 //  24 ７
    symbol("\x82\x57", "8"),                                 //  25 ８
    symbol("\x82\x58", "9"),                                 //  26 ９
    symbol("\x81\x46", ":"),                                 //  27 ：
    symbol("\x81\x47", ";"),                                 //  28 ；
    symbol("\x81\x83", "<"),                                 //  29 ＜
    symbol("\x81\x81", "="),                                 //  30 ＝
    symbol("\x81\x84", ">"),                                 //  31 ＞
    symbol("\x81\x48", "?"),                                 //  32 ？
    symbol("\x81\x97", "@"),                                 //  33 ＠
    symbol("\x82\x60", "A"),                                 //  34 Ａ
    symbol("\x82\x61", "B"),                                 //  35 Ｂ
    symbol("\x82\x62", "C"),                                 //  36 Ｃ
    symbol("\x82\x63", "D"),                                 //  37 Ｄ
    symbol("\x82\x64", "E"),                                 //  38 Ｅ
    symbol("\x82\x65", "F"),                                 //  39 Ｆ
    symbol("\x82\x66", "G"),                                 //  40 Ｇ
    symbol("\x82\x67", "H"),                                 //  41 Ｈ
    symbol("\x82\x68", "I"),                                 //  42 Ｉ
    symbol("\x82\x69", "J"),                                 //  43 Ｊ
    symbol("\x82\x6A", "K"),                                 //  44 Ｋ
    symbol("\x82\x6B", "L"),                                 //  45 Ｌ
    symbol("\x82\x6C", "M"),                                 //  46 Ｍ
    symbol("\x82\x6D", "N"),                                 //  47 Ｎ
    symbol("\x82\x6E", "O"),                                 //  48 Ｏ
    symbol("\x82\x6F", "P"),                                 //  49 Ｐ
    symbol("\x82\x70", "Q"),                                 //  50 Ｑ
    symbol("\x82\x71", "R"),                                 //  51 Ｒ
    symbol("\x82\x72", "S"),                                 //  52 Ｓ
    symbol("\x82\x73", "T"),                                 //  53 Ｔ
    symbol("\x82\x74", "U"),                                 //  54 Ｕ
    symbol("\x82\x75", "V"),                                 //  55 Ｖ
    symbol("\x82\x76", "W"),                                 //  56 Ｗ
    symbol("\x82\x77", "X"),                                 //  57 Ｘ
    symbol("\x82\x78", "Y"),                                 //  58 Ｙ
    symbol("\x82\x79", "Z"),                                 //  59 Ｚ
    symbol("\x81\x6D", "["),                                 //  60 ［
    symbol("\x81\x8F", "\\"),                                //  61 ￥
    symbol("\x81\x5F", "\\"),                                //  62 ＼
    symbol("\x81\x6E", "]"),                                 //  63 ］
    symbol("\x81\x4F", "^"),                                 //  64 ＾
    symbol("\x81\x51", "_"),                                 //  65 ＿
    symbol("\x81\x65", "`"),                                 //  66 ‘
    symbol("\x82\x81", "a"),                                 //  67 ａ
    symbol("\x82\x82", "b"),                                 //  68 ｂ
    symbol("\x82\x83", "c"),                                 //  69 ｃ
    symbol("\x82\x84", "d"),                                 //  70 ｄ
    symbol("\x82\x85", "e"),                                 //  71 ｅ
    symbol("\x82\x86", "f"),                                 //  72 ｆ
    symbol("\x82\x87", "g"),                                 //  73 ｇ
    symbol("\x82\x88", "h"),                                 //  74 ｈ
    symbol("\x82\x89", "i"),                                 //  75 ｉ
    symbol("\x82\x8A", "j"),                                 //  76 ｊ
    symbol("\x82\x8B", "k"),                                 //  77 ｋ
    symbol("\x82\x8C", "l"),                                 //  78 ｌ
    symbol("\x82\x8D", "m"),                                 //  79 ｍ
    symbol("\x82\x8E", "n"),                                 //  80 ｎ
    symbol("\x82\x8F", "o"),                                 //  81 ｏ
    symbol("\x82\x90", "p"),                                 //  82 ｐ
    symbol("\x82\x91", "q"),                                 //  83 ｑ
    symbol("\x82\x92", "r"),                                 //  84 ｒ
    symbol("\x82\x93", "s"),                                 //  85 ｓ
    symbol("\x82\x94", "t"),                                 //  86 ｔ
    symbol("\x82\x95", "u"),                                 //  87 ｕ
    symbol("\x82\x96", "v"),                                 //  88 ｖ
    symbol("\x82\x97", "w"),                                 //  89 ｗ
    symbol("\x82\x98", "x"),                                 //  90 ｘ
    symbol("\x82\x99", "y"),                                 //  91 ｙ
    symbol("\x82\x9A", "z"),                                 //  92 ｚ
    symbol("\x81\x6F", "{"),                                 //  93 ｛
    symbol("\x81\x62", "|"),                                 //  94 ｜
    symbol("\x81\x70", "}"),                                 //  95 ｝
    symbol("\x81\x50", "~"),                                 //  96 ￣
    half_width("\xA1", "\x81\x42"),                          //  97 ｡ 。
    half_width("\xA2", "\x81\x75"),                          //  98 ｢ 「
    half_width("\xA3", "\x81\x76"),                          //  99 ｣ 」
    half_width("\xA4", "\x81\x41"),                          // 100 ､ 、
    half_width("\xA5", "\x81\x45"),                          // 101 ･ ・
    half_width("\xA6", "\x83\x92"),                          // 102 ｦ ヲ
    half_width("\xA7", "\x83\x40"),                          // 103 ｧ ァ
    half_width("\xA8", "\x83\x42"),                          // 104 ｨ ィ
    half_width("\xA9", "\x83\x44"),                          // 105 ｩ ゥ
    half_width("\xAA", "\x83\x46"),                          // 106 ｪ ェ
    half_width("\xAB", "\x83\x48"),                          // 107 ｫ ォ
    half_width("\xAC", "\x83\x83"),                          // 108 ｬ ャ
    half_width("\xAD", "\x83\x85"),                          // 109 ｭ ュ
    half_width("\xAE", "\x83\x87"),                          // 110 ｮ ョ
    half_width("\xAF", "\x83\x62"),                          // 111 ｯ ッ
    half_width("\xB0", "\x81\x5B"),                          // 112 ｰ ー
    half_width("\xB1", "\x83\x41"),                          // 113 ｱ ア
    half_width("\xB2", "\x83\x43"),                          // 114 ｲ イ
    half_width("\xB3", "\x83\x45", "\x83\x94"),              // 115 ｳ ウ ヴ
    half_width("\xB4", "\x83\x47"),                          // 116 ｴ エ
    half_width("\xB5", "\x83\x49"),                          // 117 ｵ オ
    half_width("\xB6", "\x83\x4A", "\x83\x4B"),              // 118 ｶ カ ガ
    half_width("\xB7", "\x83\x4C", "\x83\x4D"),              // 119 ｷ キ ギ
    half_width("\xB8", "\x83\x4E", "\x83\x4F"),              // 120 ｸ ク グ
    half_width("\xB9", "\x83\x50", "\x83\x51"),              // 121 ｹ ケ ゲ
    half_width("\xBA", "\x83\x52", "\x83\x53"),              // 122 ｺ コ ゴ
    half_width("\xBB", "\x83\x54", "\x83\x55"),              // 123 ｻ サ ザ
    half_width("\xBC", "\x83\x56", "\x83\x57"),              // 124 ｼ シ ジ
    half_width("\xBD", "\x83\x58", "\x83\x59"),              // 125 ｽ ス ズ
    half_width("\xBE", "\x83\x5A", "\x83\x5B"),              // 126 ｾ セ ゼ
    half_width("\xBF", "\x83\x5C", "\x83\x5D"),              // 127 ｿ ソ ゾ
    half_width("\xC0", "\x83\x5E", "\x83\x5F"),              // 128 ﾀ タ ダ
    half_width("\xC1", "\x83\x60", "\x83\x61"),              // 129 ﾁ チ ヂ
    half_width("\xC2", "\x83\x63", "\x83\x64"),              // 130 ﾂ ツ ヅ
    half_width("\xC3", "\x83\x65", "\x83\x66"),              // 131 ﾃ テ デ
    half_width("\xC4", "\x83\x67", "\x83\x68"),              // 132 ﾄ ト ド
    half_width("\xC5", "\x83\x69"),                          // 133 ﾅ ナ
    half_width("\xC6", "\x83\x6A"),                          // 134 ﾆ ニ
    half_width("\xC7", "\x83\x6B"),                          // 135 ﾇ ヌ
    half_width("\xC8", "\x83\x6C"),                          // 136 ﾈ ネ
    half_width("\xC9", "\x83\x6D"),                          // 137 ﾉ ノ
    half_width("\xCA", "\x83\x6E", "\x83\x6F", "\x83\x70"),  // 138 ﾊ ハ バ パ
    half_width("\xCB", "\x83\x71", "\x83\x72", "\x83\x73"),  // 139 ﾋ ヒ ビ ピ
    half_width("\xCC", "\x83\x74", "\x83\x75", "\x83\x76"),  // 140 ﾌ フ ブ プ
    half_width("\xCD", "\x83\x77", "\x83\x78", "\x83\x79"),  // 141 ﾍ ヘ ベ ペ
    half_width("\xCE", "\x83\x7A", "\x83\x7B", "\x83\x7C"),  // 142 ﾎ ホ ボ ポ
    half_width("\xCF", "\x83\x7D"),                          // 143 ﾏ マ
    half_width("\xD0", "\x83\x7E"),                          // 144 ﾐ ミ
    half_width("\xD1", "\x83\x80"),                          // 145 ﾑ ム
    half_width("\xD2", "\x83\x81"),                          // 146 ﾒ メ
    half_width("\xD3", "\x83\x82"),                          // 147 ﾓ モ
    half_width("\xD4", "\x83\x84"),                          // 148 ﾔ ヤ
    half_width("\xD5", "\x83\x86"),                          // 149 ﾕ ユ
    half_width("\xD6", "\x83\x88"),                          // 150 ﾖ ヨ
    half_width("\xD7", "\x83\x89"),                          // 151 ﾗ ラ
    half_width("\xD8", "\x83\x8A"),                          // 152 ﾘ リ
    half_width("\xD9", "\x83\x8B"),                          // 153 ﾙ ル
    half_width("\xDA", "\x83\x8C"),                          // 154 ﾚ レ
    half_width("\xDB", "\x83\x8D"),                          // 155 ﾛ ロ
    half_width("\xDC", "\x83\x8F"),                          // 156 ﾜ ワ
    half_width("\xDD", "\x83\x93"),                          // 157 ﾝ ン
    half_width("\xDE", "\x81\x4A"),                          // 158 ﾞ ゛
    half_width("\xDF", "\x81\x4B"),                          // 159 ﾟ ゜
    {absent, absent, absent, absent},                        // the terminating row
}};

namespace {

constexpr std::size_t first_kana_row = 97;
constexpr unsigned char first_kana = 0xA1;

constexpr unsigned char byte_at(const char* text, int i) {
    return static_cast<unsigned char>(text[i]);
}

// The two bytes a lookup compares: the second is the terminating NUL of a one-byte text.
constexpr unsigned second_byte(const char* text) {
    return text[0] == '\0' ? 0 : byte_at(text, 1);
}

constexpr bool entries_present() {
    for (std::size_t i = 0; i < rule_count; ++i) {
        if (rule_table[i].source.text == nullptr || rule_table[i].replacement.text == nullptr)
            return false;
    }
    const WidthRule& end = rule_table[rule_count];
    return end.source.text == nullptr && end.replacement.text == nullptr &&
           end.voiced.text == nullptr && end.semi_voiced.text == nullptr;
}

constexpr bool width_matches_length(const RuleText& entry) {
    return entry.text == nullptr || entry.width == byte_length(entry.text);
}

constexpr bool widths_match_lengths() {
    return std::all_of(rule_table.begin(), rule_table.end(), [](const WidthRule& row) {
        return width_matches_length(row.source) && width_matches_length(row.replacement) &&
               width_matches_length(row.voiced) && width_matches_length(row.semi_voiced);
    });
}

constexpr bool kana_rows_in_byte_order() {
    for (std::size_t i = first_kana_row; i < rule_count; ++i) {
        const char* source = rule_table[i].source.text;
        if (byte_at(source, 0) != first_kana + (i - first_kana_row) || source[1] != '\0')
            return false;
    }
    return rule_count - first_kana_row == 0xDF - first_kana + 1;
}

constexpr bool sources_unique() {
    for (std::size_t i = 0; i < rule_count; ++i) {
        for (std::size_t j = i + 1; j < rule_count; ++j) {
            const char* a = rule_table[i].source.text;
            const char* b = rule_table[j].source.text;
            if (a[0] == b[0] && second_byte(a) == second_byte(b)) return false;
        }
    }
    return true;
}

constexpr bool voiced_forms_only_on_katakana() {
    for (std::size_t i = 0; i < rule_count; ++i) {
        const WidthRule& row = rule_table[i];
        if (row.semi_voiced.text != nullptr && row.voiced.text == nullptr) return false;
        if (i < first_kana_row && row.voiced.text != nullptr) return false;
    }
    return true;
}

constexpr bool begins_with_two_blanks(const char* text) {
    return text[0] == ' ' && text[1] == ' ';
}

constexpr bool only_full_width_space_gives_two_blanks() {
    for (std::size_t i = 0; i < rule_count; ++i) {
        if (begins_with_two_blanks(rule_table[i].replacement.text) != (i == 0)) return false;
    }
    return true;
}

constexpr bool no_source_is_a_lone_lead_byte() {
    return std::none_of(
        rule_table.begin(), rule_table.begin() + rule_count, [](const WidthRule& row) {
            return is_sjis_lead(byte_at(row.source.text, 0)) && row.source.text[1] == '\0';
        });
}

// Rows 1 to 96 run through the printable ASCII characters 0x21 to 0x7E in order, some of them
// made from two sources; the parentheses carry a blank beside them.
constexpr bool symbols_run_through_printable_ascii() {
    unsigned expected = 0x21;
    for (std::size_t i = 1; i < first_kana_row; ++i) {
        const char* text = rule_table[i].replacement.text;
        unsigned c = byte_at(text, text[0] == ' ' ? 1 : 0);
        if (c == expected) {
            ++expected;
        } else if (c != expected - 1) {
            return false;
        }
    }
    return expected == 0x7F;
}

// How the rows fall into the chains of the index: 117 chains used, 76 with one row, 39 with
// two and 2 with three.
constexpr bool chains_as_expected() {
    std::array<int, 256> rows_in_chain{};
    for (std::size_t i = 0; i < rule_count; ++i) {
        const char* source = rule_table[i].source.text;
        ++rows_in_chain[rule_key(byte_at(source, 0), second_byte(source))];
    }
    std::array<int, 4> chains_with{};
    for (int n : rows_in_chain) {
        if (n > 3) return false;
        ++chains_with[n];
    }
    return chains_with[1] == 76 && chains_with[2] == 39 && chains_with[3] == 2;
}

// EUC-JP mode's rules are these rows moved to EUC-JP; a text without a JIS code would have none.
constexpr bool every_row_has_an_euc_jp_form() {
    return std::all_of(rule_table.begin(), rule_table.end(), has_euc_jp_form);
}

static_assert(entries_present(), "160 rows with source and replacement, then the terminating row");
static_assert(widths_match_lengths(), "every width equals the byte length of its text");
static_assert(kana_rows_in_byte_order(), "rows 97 to 159 are the bytes 0xA1 to 0xDF in order");
static_assert(sources_unique(), "no two sources share their first two bytes");
static_assert(voiced_forms_only_on_katakana(), "semi-voiced implies voiced; only kana rows");
static_assert(only_full_width_space_gives_two_blanks(), "row 0 alone begins with two blanks");
static_assert(no_source_is_a_lone_lead_byte(), "a lead byte always has a second byte");
static_assert(symbols_run_through_printable_ascii(), "rows 1 to 96 cover 0x21 to 0x7E");
static_assert(chains_as_expected(), "the rows spread over the index chains as designed");
static_assert(every_row_has_an_euc_jp_form(), "every text moves to EUC-JP through its JIS code");

}  // namespace
