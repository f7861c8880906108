// SPDX-License-Identifier: MIT
// The production converter against the reference converter on many seeded random inputs,
// biased toward the bytes that matter, under all eight flag combinations and fed in chunks of
// many sizes, so that characters, CR LF pairs and a kana with its mark fall across chunk
// boundaries and every boundary of the plain scan.
//
// COLFIT_DIFF_CASES sets the number of random inputs (default 20000); COLFIT_DIFF_SEED the
// seed (default 2024). A failure names the seed and the case to run again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "tests/convert_support.hpp"
#include "tests/models/reference_converter.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

// Second bytes under 0x81 and 0x82 that have rules.
const std::vector<unsigned char> rule_trails_81 = {
    0x40, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4F, 0x50, 0x51, 0x5E, 0x5F,
    0x62, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6D, 0x6E, 0x6F, 0x70, 0x7B,
    0x7C, 0x81, 0x83, 0x84, 0x8F, 0x90, 0x93, 0x94, 0x95, 0x96, 0x97};

class InputMaker {
  public:
    explicit InputMaker(std::uint64_t seed) : rng_(seed) {}

    std::string make() {
        std::string s;
        bool mostly_plain = chance(3);  // long stretches for the plain scan
        std::size_t pieces = chance(4) ? pick(150, 700) : pick(0, 40);
        for (std::size_t i = 0; i < pieces; ++i) {
            if (mostly_plain && !chance(12)) {
                plain_piece(s);
            } else {
                piece(s);
            }
        }
        return s;
    }

  private:
    bool chance(unsigned in) { return rng_() % in == 0; }
    std::size_t pick(std::size_t low, std::size_t high) { return low + rng_() % (high - low + 1); }
    unsigned char byte(unsigned low, unsigned high) {
        return static_cast<unsigned char>(pick(low, high));
    }
    unsigned char any_byte() { return static_cast<unsigned char>(rng_()); }
    unsigned char other_lead() { return chance(2) ? byte(0x83, 0x9F) : byte(0xE0, 0xFC); }

    // Text that is mostly copied as it stands: ASCII, blanks, kanji and kana pairs, newlines.
    void plain_piece(std::string& s) {
        switch (rng_() % 6) {
            case 0:
                s.append(pick(1, 60), static_cast<char>(byte('a', 'z')));
                break;
            case 1:
                s.append(chance(8) ? pick(1, 200) : pick(1, 4), ' ');
                break;
            case 2:
                s += static_cast<char>(0x82);
                s += static_cast<char>(byte(0x9F, 0xF1));
                break;
            case 3:
                s += static_cast<char>(other_lead());
                s += static_cast<char>(byte(0x40, 0xFC));
                break;
            case 4:
                s += chance(3) ? "\r\n" : "\n";
                break;
            default:
                s += static_cast<char>(byte(0x21, 0x7E));
                break;
        }
    }

    // One unit repeated up to a few hundred times: runs longer than the plain scan's blocks.
    void long_run(std::string& s) {
        static const char* const units[] = {" ",        "\x81\x40",  "\x82",    "\xB6", "\xB6\xDE",
                                            "x",        "\r",        "\n",      "\r\n", "\x81\x42",
                                            "\x82\x60", " \x81\x40", "\x88\xA0"};
        const char* unit = units[rng_() % std::size(units)];
        for (std::size_t n = pick(1, 300); n > 0; --n) s += unit;
    }

    void piece(std::string& s) {
        if (chance(40)) return long_run(s);
        switch (rng_() % 24) {
            case 0:
            case 1:
                s += ' ';
                break;
            case 2:
                s.append(pick(2, 6), ' ');
                break;
            case 3:
                s += '\n';
                break;
            case 4:
                s += "\r\n";
                break;
            case 5:
                s += '\r';
                break;
            case 6:
                s += static_cast<char>(0x81);
                s += static_cast<char>(rule_trails_81[rng_() % rule_trails_81.size()]);
                break;
            case 7:
                s += "\x81\x40";
                break;
            case 8:
                s += chance(2) ? "\x81\x42" : "\x81\x41";
                break;
            case 9:
                s += static_cast<char>(0x81);
                s += static_cast<char>(any_byte());
                break;
            case 10:
            case 11: {
                static const unsigned char firsts[] = {0x4F, 0x60, 0x81};
                static const unsigned counts[] = {10, 26, 26};
                int range = static_cast<int>(rng_() % 3);
                s += static_cast<char>(0x82);
                s += static_cast<char>(firsts[range] + rng_() % counts[range]);
                break;
            }
            case 12:
                s += static_cast<char>(0x82);
                s += static_cast<char>(any_byte());
                break;
            case 13:
            case 14:
                s += static_cast<char>(byte(0xA1, 0xDF));
                break;
            case 15: {
                static const unsigned char voiced[] = {0xB3, 0xB6, 0xBA, 0xC4, 0xCA, 0xCC, 0xCE};
                s += static_cast<char>(voiced[rng_() % 7]);
                if (!chance(4)) s += static_cast<char>(chance(2) ? 0xDE : 0xDF);
                break;
            }
            case 16:
                s += static_cast<char>(chance(2) ? 0xDE : 0xDF);
                break;
            case 17:
                s += '\0';
                break;
            case 18:
                s += static_cast<char>(other_lead());
                s += static_cast<char>(any_byte());
                break;
            case 19: {
                static const char after[] = {'\r', '\n', ' ', '\0', '\x1A'};
                s += static_cast<char>(chance(2) ? other_lead() : byte(0x81, 0x82));
                s += after[rng_() % 5];
                break;
            }
            case 20:
                s.append(pick(1, 12), static_cast<char>(byte('A', 'z')));
                break;
            case 21:
                s += '\x1A';
                break;
            case 22:
                s += static_cast<char>(chance(2) ? byte(0x81, 0x9F) : byte(0xE0, 0xFC));
                break;  // a lead alone
            default: {
                static const unsigned char odd[] = {0x80, 0xA0, 0xFD, 0xFE, 0xFF, '\t', 0x7F};
                s += static_cast<char>(chance(2) ? odd[rng_() % 7] : any_byte());
                break;
            }
        }
    }

    std::mt19937_64 rng_;
};

// A way of feeding the converter, chosen per case.
FeedPlan make_plan(std::mt19937_64& rng) {
    static const std::vector<std::size_t> fixed_sizes = {1, 2, 3, 7, 64, 65, 4095};
    FeedPlan plan;
    switch (rng() % 4) {
        case 0:
            plan.chunk_sizes = {fixed_sizes[rng() % fixed_sizes.size()]};
            break;
        case 1:
            for (int i = 0; i < 16; ++i) plan.chunk_sizes.push_back(1 + rng() % 150);
            break;
        case 2:
            for (int i = 0; i < 8; ++i) plan.chunk_sizes.push_back(1 + rng() % 4);
            break;
        default:
            break;  // the whole input at once
    }
    plan.block_scan = rng() % 5 != 0;
    static const std::size_t blocks[] = {65536, 1, 7, 100};
    plan.output_block = blocks[rng() % 4];
    plan.flush_each_chunk = rng() % 4 == 0;
    return plan;
}

std::string describe(const FeedPlan& plan) {
    std::string text = "chunks";
    for (std::size_t size : plan.chunk_sizes) {
        text += ' ';
        text += std::to_string(size);
    }
    if (plan.chunk_sizes.empty()) text += " whole";
    text += plan.block_scan ? ", plain scan" : ", no plain scan";
    text += ", output block ";
    text += std::to_string(plan.output_block);
    if (plan.flush_each_chunk) text += ", flushed";
    return text;
}

// Each input goes through one of the processor's paths (scalar, SSE2, AVX2, AVX-512), whole and fed
// in chunks; the paths take turns so that every flag combination meets every path.
TEST(ConvertDifferential, ProductionMatchesReferenceOnRandomInputs) {
    const std::uint64_t total = env_number("COLFIT_DIFF_CASES", 20000);
    const std::uint64_t seed = env_number("COLFIT_DIFF_SEED", 2024);
    const auto combinations = all_flag_combinations();
    const auto paths = usable_simd_paths();
    std::uint64_t checked = 0;
    for (std::size_t k = 0; k < combinations.size(); ++k) {
        const ConvertFlags& flags = combinations[k];
        UseFlags use{flags};
        for (std::uint64_t n = k; n < total; n += combinations.size()) {
            std::mt19937_64 rng(seed * 1000003 + n);
            std::string input = InputMaker(rng()).make();
            FeedPlan plan = make_plan(rng);
            plan.simd = paths[(n / combinations.size()) % paths.size()];
            std::string expected =
                reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
            FeedPlan at_once;
            at_once.simd = plan.simd;
            std::string whole = convert_in_memory(input, at_once);
            std::string fed = convert_in_memory(input, plan);
            if (whole != expected || fed != expected) {
                const std::string& actual = whole != expected ? whole : fed;
                FAIL() << "case " << n << " of seed " << seed << " [" << describe(flags) << ", "
                       << simd_path_name(plan.simd) << "] "
                       << (whole != expected ? "whole input" : describe(plan)) << "\n  input "
                       << show_bytes(input) << "\n  " << first_difference(expected, actual);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, total);
    RecordProperty("inputs", std::to_string(checked));
}

// Every pair of bytes at the end of a block of dense text (bytes 62 to 65 of the input), so
// that the block converters meet each one where a block ends and the next begins.
TEST(ConvertDifferential, EveryPairOfBytesAtABlockEnd) {
    const std::string dense = "\x82\x60\xB6 \x81\x40\xCA\xDF\x82\x81  \xB3\x82\x4F\xA1 ";
    const std::string after = "\xDE\x82\x60  \x82\x61\r\n\xB6\xDE" + std::string(60, 'x');
    for (const ConvertFlags& flags :
         {ConvertFlags{}, ConvertFlags{false, true, false}, ConvertFlags{true, true, true}}) {
        UseFlags use{flags};
        for (SimdPath path : usable_simd_paths()) {
            FeedPlan plan;
            plan.simd = path;
            for (int pair = 0; pair < 65536; ++pair) {
                std::string input;
                while (input.size() < 62) input += dense;
                input.resize(62 + static_cast<std::size_t>(pair % 4));
                input += static_cast<char>(pair >> 8);
                input += static_cast<char>(pair & 0xFF);
                input += after;
                std::string expected =
                    reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
                std::string actual = convert_in_memory(input, plan);
                ASSERT_EQ(actual, expected)
                    << "input " << show_bytes(input) << " [" << describe(flags) << ", "
                    << simd_path_name(path) << "]\n  " << first_difference(expected, actual);
            }
        }
    }
}

// Every pair of bytes, in a few surroundings that matter: after text that has put the output
// behind, before a mark, a blank, a line end, and at the end of the input.
TEST(ConvertDifferential, EveryPairOfBytesInContext) {
    const std::string befores[] = {"", "\x82\x60 ", "\xB6"};
    const std::string afters[] = {"", "\xDE", " x", "\r\n", "\n"};
    for (const ConvertFlags& flags : {ConvertFlags{}, ConvertFlags{false, true, false}}) {
        UseFlags use{flags};
        for (int pair = 0; pair < 65536; ++pair) {
            std::string bytes = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
            const std::string& before = befores[pair % 3];
            const std::string& after = afters[(pair / 3) % 5];
            std::string input = before + bytes + after;
            std::string expected =
                reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
            std::string actual = convert_in_memory(input, {.chunk_sizes = {before.size() + 1}});
            ASSERT_EQ(actual, expected)
                << "input " << show_bytes(input) << " [" << describe(flags) << "]";
        }
    }
}

// --- Every byte value in every position class that the converter treats differently: after each
// lead byte, after each kana with voiced forms, at the end of the input, around CR LF, inside
// and behind a run of blanks and behind the full stop. Each case is converted by the production
// converter (whole, and fed byte by byte) and by the built program, for all eight flag
// combinations, and must equal the plain reference converter byte for byte.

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
                    reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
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
            expected = reference_convert(input, flags.align, flags.punct_align, flags.wide_paren);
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
