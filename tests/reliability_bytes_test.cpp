// SPDX-License-Identifier: MIT
// Every byte value in every position class that the converter treats differently: after each
// lead byte, after each kana with voiced forms, at the end of the input, around CR LF, inside
// and behind a run of blanks and behind the full stop. Each case is converted by the production
// converter (whole, and fed byte by byte) and by the built program, for all eight flag
// combinations, and must equal the plain reference converter byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "tests/convert_support.hpp"
#include "tests/process.hpp"
#include "tests/reference_converter.hpp"

namespace {

// One position class: the text before the byte and the text after it.
struct Position {
    std::string name;
    std::string before;
    std::string after;
};

std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

std::vector<Position> position_classes() {
    std::vector<Position> classes = {
        {"alone", "", ""},
        {"at the end of the input, after a letter", "x", ""},
        {"at the end, after a full-width letter", "\x82\x60", ""},
        {"at the end, after a blank", "\x82\x60 ", ""},
        {"at the end, after a kana", "\xB6", ""},
        {"at the end, after a voiced kana", "\xB6\xDE", ""},
        {"at the end, after a CR", "\x82\x60 \r", ""},
        {"at the start of a line", "\x82\x60\n", "x"},
        {"inside a run of blanks", "\x82\x60 ", " x"},
        {"after a full-width space", "\x82\x60\x81\x40", "x"},
        {"after the full stop", "\x82\x60\x81\x42", "x"},
        {"after the half-width comma", "\x82\x60\xA4", "x"},
        {"before CR LF", "\x82\x60 ", "\r\n"},
        {"between CR and LF", "\x82\x60 \r", "\n"},
        {"after CR LF", "\x82\x60\r\n", " x"},
        {"before a lone CR", "\x82\x60 ", "\rx"},
        {"before the voiced mark", "\x82\x60 ", "\xDE"},
        {"before a kana's lookahead", "", "\xB6\xDE"},
    };
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_sjis_lead(static_cast<unsigned char>(lead))) continue;
        classes.push_back(
            {"after lead " + hex(lead), "\x82\x60 " + std::string(1, char(lead)), " x"});
        classes.push_back({"after lead " + hex(lead) + " at the end",
                           "\x82\x60 " + std::string(1, char(lead)), ""});
    }
    for (unsigned kana :
         {0xB3u, 0xB6u, 0xB7u, 0xB8u, 0xB9u, 0xBAu, 0xBBu, 0xBCu, 0xBDu, 0xBEu, 0xBFu,
          0xC0u, 0xC1u, 0xC2u, 0xC3u, 0xC4u, 0xCAu, 0xCBu, 0xCCu, 0xCDu, 0xCEu}) {
        classes.push_back(
            {"after kana " + hex(kana), "\x82\x60 " + std::string(1, char(kana)), "x"});
        classes.push_back({"after kana " + hex(kana) + " at the end",
                           "\x82\x60 " + std::string(1, char(kana)), ""});
        classes.push_back({"after kana " + hex(kana) + " before its mark",
                           std::string(1, char(kana)), "\xDE\xDF"});
    }
    return classes;
}

std::string with_byte(const Position& position, unsigned byte) {
    return position.before + static_cast<char>(byte) + position.after;
}

TEST(EveryByteValue, InEveryPositionClassAsTheReference) {
    const std::vector<Position> classes = position_classes();
    FeedPlan byte_by_byte;
    byte_by_byte.chunk_sizes = {1};
    byte_by_byte.output_block = 1;
    FeedPlan whole;
    whole.output_block = 64;
    int compared = 0;
    for (const ConvertFlags& flags : all_flag_combinations()) {
        UseFlags use{flags};
        for (const Position& position : classes) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                const std::string input = with_byte(position, byte);
                const std::string expected =
                    reference_convert(input, flags.align, flags.punct_align);
                ASSERT_EQ(show_bytes(convert_in_memory(input, whole)), show_bytes(expected))
                    << position.name << ", byte " << hex(byte) << ", " << describe(flags);
                ASSERT_EQ(show_bytes(convert_in_memory(input, byte_by_byte)), show_bytes(expected))
                    << position.name << ", byte " << hex(byte) << ", fed byte by byte, "
                    << describe(flags);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 8 * 256 * 200);
}

// The built program, one run per flag combination over all the cases in one file each: every
// case on its own line, so that the cases meet the file and stream paths together.
TEST(EveryByteValue, ThroughTheProgramAsTheReference) {
    TempDir dir;
    std::string input;
    for (const Position& position : position_classes()) {
        for (unsigned byte = 0; byte < 256; ++byte) input += with_byte(position, byte) + "\n";
    }
    dir.write("all.txt", input);
    for (const ConvertFlags& flags : all_flag_combinations()) {
        std::string expected;
        {
            UseFlags use{flags};
            expected = reference_convert(input, flags.align, flags.punct_align);
        }
        std::vector<std::string> words = options_for(flags);
        words.push_back(dir.file("all.txt"));
        RunResult from_file = run_colfit(words);
        EXPECT_EQ(from_file.status, 0) << describe(flags);
        EXPECT_EQ(from_file.err, "");
        EXPECT_TRUE(from_file.out == expected)
            << describe(flags) << ": " << first_difference(expected, from_file.out);

        words.back() = "-";
        RunResult from_stdin = run_colfit(words, input);
        EXPECT_TRUE(from_stdin.out == expected)
            << describe(flags)
            << ", standard input: " << first_difference(expected, from_stdin.out);
    }
}

}  // namespace
