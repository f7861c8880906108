// SPDX-License-Identifier: MIT
// Build-time generator of the tables that UTF-8 mode needs, written as C++ source:
//   - how code page 932 decodes each of its one- and two-byte codes (as glibc's CP932 converter
//     decodes them), so that the program can read its Shift-JIS rule texts as Unicode;
//   - the JIS forms: each code point that glibc's SHIFT_JIS or EUC-JP decoder gives for a
//     double-byte code where CP932 gives another, and code page 932 reads from no code of its
//     own, paired with CP932's reading of that code (U+2212 with U+FF0D, U+301C with U+FF5E),
//     so that UTF-8 text that came through a JIS-table decoder is read as code page 932 text;
//   - the display width of every code point: the number of bytes that code page 932 writes for
//     it when it has the character, else from Unicode's East Asian Width (W and F: two) and
//     general categories (combining marks and format characters: none), all others one; a JIS
//     form takes the width of its counterpart.
// It runs on the build machine only; the program itself takes nothing from iconv.
//
// usage: make_unicode_tables UNICODE_DATA_DIR OUTPUT.cpp
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char32_t code_space = 0x110000;
constexpr std::uint16_t no_character = 0xFFFF;  // a code that code page 932 does not decode

[[noreturn]] void die(const std::string& message) {
    std::cerr << "make_unicode_tables: " << message << '\n';
    std::exit(1);
}

// One conversion at a time through iconv; the descriptor is reset before every call.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            die(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converted bytes, or false when the input is not a whole, valid character.
    bool convert(const std::string& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in_p = const_cast<char*>(in.data());
        std::size_t in_left = in.size();
        char* out_p = buffer;
        std::size_t out_left = sizeof buffer;
        if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1))
            return false;
        if (in_left != 0) return false;
        // Anything the converter still holds back is not a character.
        if (iconv(cd_, nullptr, nullptr, &out_p, &out_left) == static_cast<std::size_t>(-1))
            return false;
        out.assign(buffer, static_cast<std::size_t>(out_p - buffer));
        return true;
    }

  private:
    iconv_t cd_;
};

std::string utf32le(char32_t c) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return s;
}

// The one code point of a UTF-32LE text, or no_character.
char32_t single_code_point(const std::string& s) {
    if (s.size() != 4) return no_character;
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(s[i]);
    return c;
}

bool is_lead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The Shift-JIS code of the JIS X 0208 code at row and cell (each 0x21 to 0x7E).
unsigned shift_jis_of_jis(unsigned row, unsigned cell) {
    unsigned lead = ((row - 0x21) >> 1) + 0x81;
    if (lead > 0x9F) lead += 0x40;
    unsigned trail = (row & 1) != 0 ? cell + 0x1F + (cell >= 0x60 ? 1 : 0) : cell + 0x7E;
    return lead << 8 | trail;
}

// Reads "XXXX;..." or "XXXX..YYYY;..." lines; calls take(first, last, fields after the range).
template <typename Take>
void read_ranges(const std::string& path, Take take) {
    std::ifstream file(path);
    if (!file) die("cannot read " + path);
    for (std::string line; std::getline(file, line);) {
        std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::string::size_type semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::string range = line.substr(0, semi);
        std::string rest = line.substr(semi + 1);
        std::string::size_type dots = range.find("..");
        char32_t first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
        char32_t last =
            dots == std::string::npos
                ? first
                : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
        take(first, last, rest);
    }
}

std::string trim(const std::string& s) {
    std::string::size_type b = s.find_first_not_of(" \t");
    std::string::size_type e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The Unicode version named in the first line of EastAsianWidth.txt ("#
// EastAsianWidth-15.0.0.txt").
std::string unicode_version(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    std::string::size_type dash = line.find('-');
    std::string::size_type dot_txt = line.rfind(".txt");
    if (dash == std::string::npos || dot_txt == std::string::npos || dot_txt <= dash)
        die("no version in the first line of " + path);
    return line.substr(dash + 1, dot_txt - dash - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) die("usage: make_unicode_tables UNICODE_DATA_DIR OUTPUT.cpp");
    const std::string data_dir = argv[1];
    const std::string east_asian_width = data_dir + "/EastAsianWidth.txt";
    const std::string unicode_data = data_dir + "/UnicodeData.txt";

    // How code page 932 decodes every one-byte code and every lead and trail pair.
    Converter decoder("UTF-32LE", "CP932");
    std::array<std::uint16_t, 256> single{};
    std::vector<std::uint16_t> pair(256 * 256, no_character);
    std::string out;
    for (unsigned b = 0; b < 256; ++b) {
        single[b] = no_character;
        if (is_lead(b)) continue;
        if (decoder.convert(std::string(1, static_cast<char>(b)), out)) {
            char32_t c = single_code_point(out);
            if (c >= no_character) die("a one-byte code decodes outside the BMP");
            single[b] = static_cast<std::uint16_t>(c);
        }
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_lead(lead)) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            if (!decoder.convert(code, out)) continue;
            char32_t c = single_code_point(out);
            if (c >= no_character) die("a two-byte code decodes outside the BMP");
            pair[lead * 256 + trail] = static_cast<std::uint16_t>(c);
        }
    }

    // The JIS forms: what the JIS-table decoders read from the double-byte codes, where it
    // differs from code page 932's reading. A code point that code page 932 reads from some
    // code keeps its own meaning.
    std::set<char32_t> cp932_characters;
    for (std::uint16_t c : single)
        if (c != no_character) cp932_characters.insert(c);
    for (std::uint16_t c : pair)
        if (c != no_character) cp932_characters.insert(c);
    std::map<char32_t, char32_t> counterpart;
    auto compare = [&](char32_t jis_form, unsigned shift_jis_code) {
        const std::uint16_t cp932 = pair[shift_jis_code];
        if (jis_form == no_character || cp932 == no_character || jis_form == cp932) return;
        if (cp932_characters.count(jis_form) != 0) return;
        auto [at, added] = counterpart.emplace(jis_form, cp932);
        if (!added && at->second != cp932) die("a JIS form with two counterparts");
    };
    Converter shift_jis_decoder("UTF-32LE", "SHIFT_JIS");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_lead(lead)) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            if (shift_jis_decoder.convert(code, out))
                compare(single_code_point(out), lead * 256 + trail);
        }
    }
    Converter euc_jp_decoder("UTF-32LE", "EUC-JP");
    for (unsigned row = 0x21; row <= 0x7E; ++row) {
        for (unsigned cell = 0x21; cell <= 0x7E; ++cell) {
            std::string code{static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
            if (euc_jp_decoder.convert(code, out))
                compare(single_code_point(out), shift_jis_of_jis(row, cell));
        }
    }
    for (const auto& [jis_form, cp932] : counterpart)
        if (jis_form >= no_character) die("a JIS form outside the BMP");

    // Widths outside code page 932, from the Unicode data.
    std::vector<std::uint8_t> width(code_space, 1);
    read_ranges(east_asian_width, [&](char32_t first, char32_t last, const std::string& rest) {
        std::string property = trim(rest);
        if (property == "W" || property == "F")
            for (char32_t c = first; c <= last; ++c) width[c] = 2;
    });
    // UnicodeData.txt gives big blocks as a "First>" line and a "Last>" line.
    char32_t block_first = 0;
    read_ranges(unicode_data, [&](char32_t first, char32_t, const std::string& rest) {
        std::stringstream fields(rest);
        std::string name, category;
        std::getline(fields, name, ';');
        std::getline(fields, category, ';');
        char32_t from = first;
        if (name.find(", First>") != std::string::npos) {
            block_first = first;
            return;
        }
        if (name.find(", Last>") != std::string::npos) from = block_first;
        if (category == "Mn" || category == "Me" || category == "Cf")
            for (char32_t c = from; c <= first; ++c) width[c] = 0;
    });
    // Hangul medial vowels and final consonants join the syllable before them.
    for (char32_t c = 0x1160; c <= 0x11FF; ++c) width[c] = 0;

    // What code page 932 writes, it writes in one byte (one column) or two (two columns).
    Converter encoder("CP932", "UTF-32LE");
    std::size_t encodable = 0;
    for (char32_t c = 0; c < code_space; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // glibc writes nothing for the language tags; they are not characters of the code page.
        if (!encoder.convert(utf32le(c), out) || out.empty()) continue;
        if (out.size() != 1 && out.size() != 2)
            die("U+" + std::to_string(static_cast<unsigned long>(c)) + " encodes in " +
                std::to_string(out.size()) + " bytes");
        width[c] = static_cast<std::uint8_t>(out.size());
        ++encodable;
    }
    // A JIS form counts the columns of the character it stands for.
    for (const auto& [jis_form, cp932] : counterpart) width[jis_form] = width[cp932];
    // Every decoded code must come back with as many bytes as it has.
    for (unsigned b = 0; b < 256; ++b)
        if (single[b] != no_character && width[single[b]] != 1) die("one-byte code of width 2");
    for (std::size_t i = 0; i < pair.size(); ++i)
        if (pair[i] != no_character && width[pair[i]] != 2) die("two-byte code of width 1");

    // The widths as a two-stage table: blocks of 256 code points, identical blocks shared.
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<std::size_t> block_of(code_space / 256);
    for (std::size_t b = 0; b < block_of.size(); ++b) {
        std::vector<std::uint8_t> block(width.begin() + b * 256, width.begin() + b * 256 + 256);
        std::size_t i = 0;
        while (i < blocks.size() && blocks[i] != block) ++i;
        if (i == blocks.size()) blocks.push_back(block);
        block_of[b] = i;
    }
    if (blocks.size() > 255) die("too many width blocks");

    std::ofstream file(argv[2]);
    if (!file) die(std::string("cannot write ") + argv[2]);
    file << "// Generated by tools/make_unicode_tables.cpp from glibc's CP932, SHIFT_JIS and "
            "EUC-JP\n"
            "// converters and the Unicode "
         << unicode_version(east_asian_width)
         << " data; do not edit.\n"
            "#include \"convert/unicode_tables.hpp\"\n\n"
            "const char unicode_version[] = \""
         << unicode_version(east_asian_width) << "\";\n"
         << "const std::size_t cp932_encodable_count = " << encodable << ";\n\n";

    file << "const std::uint16_t cp932_single[256] = {";
    for (unsigned b = 0; b < 256; ++b) file << (b % 12 == 0 ? "\n    " : " ") << single[b] << ',';
    file << "\n};\n\n";

    file << "const std::uint16_t cp932_pair[cp932_lead_count][256] = {\n";
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_lead(lead)) continue;
        file << "    {";
        for (unsigned trail = 0; trail < 256; ++trail)
            file << (trail % 12 == 0 ? "\n        " : " ") << pair[lead * 256 + trail] << ',';
        file << "\n    },\n";
    }
    file << "};\n\n";

    file << "const std::size_t jis_form_count = " << counterpart.size() << ";\n";
    file << "const JisForm jis_forms[] = {";
    for (const auto& [jis_form, cp932] : counterpart)
        file << "\n    {" << static_cast<unsigned long>(jis_form) << ", "
             << static_cast<unsigned long>(cp932) << "},";
    file << "\n};\n\n";

    file << "const std::uint8_t width_block_of[" << block_of.size() << "] = {";
    for (std::size_t b = 0; b < block_of.size(); ++b)
        file << (b % 24 == 0 ? "\n    " : " ") << block_of[b] << ',';
    file << "\n};\n\n";

    file << "const std::uint8_t width_blocks[][256] = {\n";
    for (const auto& block : blocks) {
        file << "    {";
        for (std::size_t i = 0; i < 256; ++i)
            file << (i % 32 == 0 ? "\n        " : "") << static_cast<int>(block[i]) << ',';
        file << "\n    },\n";
    }
    file << "};\n";
    if (!file.flush()) die(std::string("cannot write ") + argv[2]);
    return 0;
}
