// SPDX-License-Identifier: MIT
// The configuration file: its name, its reading as DOS text, and the argument text that it
// and the command tail make together.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "args/build_arguments.hpp"
#include "args/config_file.hpp"
#include "base/byte_buffer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_tree.hpp"

namespace {

TEST(ConfigName, ExtensionOfTheLastComponentBecomesCfg) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\TOOLS\\PROG.EXE", "C:\\TOOLS\\PROG.cfg"},
        {"A:\\V1.0\\RUN", "A:\\V1.0\\RUN.cfg"},  // a dot in a directory name is no extension
        {"/usr/local/bin/colfit", "/usr/local/bin/colfit.cfg"},
        {"/opt/v1.2/bin/colfit", "/opt/v1.2/bin/colfit.cfg"},
        {"./colfit", "./colfit.cfg"},
        {"../a.b/c.d/prog.tar.gz", "../a.b/c.d/prog.tar.cfg"},  // only the last dot goes
        {"prog.", "prog.cfg"},
        {"prog", "prog.cfg"},
        {"/x/.hidden", "/x/.cfg"},
        {"", ".cfg"},
        // "ソ" (0x83 0x5C) is one character: its 0x5C is no separator, so the dot in front
        // of it is still the last dot of the last component.
        {"C:\\A.B\x83\x5C"
         "C",
         "C:\\A.cfg"},
        {"C:\\\x83\x5C.EXE", "C:\\\x83\x5C.cfg"},
        {"C:\\\x83\x5C\\RUN", "C:\\\x83\x5C\\RUN.cfg"},
        // A lead byte without a valid trail byte is a byte of its own: the "/" after it
        // separates.
        {"a.b\x81/run", "a.b\x81/run.cfg"},
        {"a.b\x81\x5Crun", "a.cfg"},
    };
    for (const auto& [path, expected] : cases) {
        char* name = config_file_name(path.c_str(), TextEncoding::shift_jis);
        EXPECT_EQ(show_bytes(name), show_bytes(expected)) << show_bytes(path);
        std::free(name);
    }
}

std::string decode_in_pieces(const std::string& file, const std::vector<std::size_t>& cuts) {
    ByteBuffer text(256, 256);
    ConfigDecoder decoder;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        decode_config_bytes(decoder, std::string_view(file).substr(from, cut - from), text);
        from = cut;
    }
    decode_config_bytes(decoder, std::string_view(file).substr(from), text);
    finish_config_bytes(decoder, text);
    std::string result(text.c_str(), text.length());
    EXPECT_EQ(text.c_str()[text.length()], '\0');
    EXPECT_EQ(std::string(text.c_str()).size(), text.length()) << "a NUL reached the text";
    return result;
}

TEST(ConfigText, ReadAsDosText) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"-f\n-n\n", "-f -n "},
        {"-f\r\n-n\r\n", "-f -n "},
        {"last", "last"},
        {"\n\n", "  "},
        // A CR not followed by LF ends its line like a newline.
        {"a\rb\n", "a b "},
        {"a\r", "a "},
        {"a\r\r\nb", "a  b"},
        {"a\r\rb", "a  b"},
        {"\r", " "},
        // A UTF-8 byte order mark at the start is no text; anywhere else, or cut short, its
        // bytes are.
        {"\xEF\xBB\xBF-n\r\n", "-n "},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"-n\n\xEF\xBB\xBF", "-n \xEF\xBB\xBF"},
        {"\xEF\xBB", "\xEF\xBB"},
        {"\xEF\xBB\n", "\xEF\xBB "},
        {"\xEF\xBB"
         "x",
         "\xEF\xBB"
         "x"},
        {"\xEF\r\n", "\xEF "},
        {"\xEF\0a\nb"s,
         "\xEF"
         "b"},
        {"\xFF", "\xFF"},
        {"\xFE\x1A", "\xFE"},
        {"\xFF\xFF\xFE", "\xFF\xFF\xFE"},
        {"\xBB\xBF", "\xBB\xBF"},
        // A NUL loses the rest of its line with the newline; the next line follows directly.
        {"ab\0cd\nef\n"s, "abef "},
        {"ab\0cd\r\nef"s, "abef"},
        {"a\0b\rc\nd"s, "ac d"},
        {"\0\n\0\n"s, ""},
        {"a\0\0\nb"s, "ab"},
        {"a\0"s, "a"},
        // 0x1A ends the file's text.
        {"ab\x1A"
         "cd\n",
         "ab"},
        {"a\r\x1A", "a "},
        {"a\0b\x1A\nc"s, "a"},
        {"\x1A", ""},
        // Shift-JIS passes: no trail byte is LF, CR or 0x1A.
        {"\x83\x5C\x82\xA0\n", "\x83\x5C\x82\xA0 "},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(show_bytes(decode_in_pieces(file, {})), show_bytes(expected)) << show_bytes(file);
        // The file may arrive in pieces of any size: every cut gives the same text.
        for (std::size_t cut = 0; cut <= file.size(); ++cut) {
            EXPECT_EQ(show_bytes(decode_in_pieces(file, {cut})), show_bytes(expected))
                << show_bytes(file) << " cut at " << cut;
        }
        std::vector<std::size_t> every_byte;
        for (std::size_t i = 1; i < file.size(); ++i) every_byte.push_back(i);
        EXPECT_EQ(show_bytes(decode_in_pieces(file, every_byte)), show_bytes(expected))
            << show_bytes(file) << " byte by byte";
    }
}

// A UTF-16 byte order mark at the start ends the text at once, however the file is cut.
TEST(ConfigText, Utf16MarkEndsTheText) {
    for (const std::string file : {"\xFF\xFE-\0n\0", "\xFE\xFF\0-\0n", "\xFF\xFE", "\xFE\xFF"}) {
        for (std::size_t cut = 0; cut <= file.size(); ++cut) {
            ByteBuffer text(256, 256);
            ConfigDecoder decoder;
            decode_config_bytes(decoder, std::string_view(file).substr(0, cut), text);
            decode_config_bytes(decoder, std::string_view(file).substr(cut), text);
            EXPECT_TRUE(decoder.utf16) << show_bytes(file) << " cut at " << cut;
            EXPECT_TRUE(decoder.ended) << show_bytes(file) << " cut at " << cut;
            EXPECT_EQ(text.length(), 0u) << show_bytes(file) << " cut at " << cut;
        }
    }
}

std::string read_config(const std::string& name) {
    ByteBuffer text(256, 256);
    read_config_file(name.c_str(), text);
    std::string result(text.c_str(), text.length());
    return result;
}

TEST(ConfigFile, MissingDirectoryAndUnreadableAddNothing) {
    TempDir dir;
    EXPECT_EQ(read_config(dir.file("none.cfg")), "");
    dir.mkdir("dir.cfg");
    EXPECT_EQ(read_config(dir.file("dir.cfg")), "");
    dir.write("locked.cfg", "-n\n");
    chmod(dir.file("locked.cfg").c_str(), 0);
    if (geteuid() != 0) {  // the superuser reads it anyway
        EXPECT_EQ(read_config(dir.file("locked.cfg")), "");
    }
}

TEST(ConfigFile, LargeFileIsReadWhole) {
    TempDir dir;
    std::string file;
    std::string expected;
    for (int i = 0; file.size() < 1'100'000; ++i) {
        std::string line = "-f word" + std::to_string(i);
        file += line + "\r\n";
        expected += line + " ";
    }
    std::string long_line(300'000, 'x');
    file += long_line;
    expected += long_line;
    dir.write("big.cfg", file);
    EXPECT_TRUE(read_config(dir.file("big.cfg")) == expected);
}

ByteBuffer assemble(const char* config_name, std::vector<std::string> words) {
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    return assemble_argument_text(config_name, CommandTail{false, {}, pointers},
                                  TextEncoding::shift_jis);
}

std::string assembled(const char* config_name, std::vector<std::string> words) {
    ByteBuffer text = assemble(config_name, std::move(words));
    std::string result(text.c_str(), text.length());
    EXPECT_EQ(text.c_str()[text.length()], '\0');
    return result;
}

TEST(ArgumentText, ConfigurationTextBlankAndCommandTail) {
    TempDir dir;
    EXPECT_EQ(assembled(nullptr, {}), " ");
    EXPECT_EQ(assembled(nullptr, {"a", "b c"}), " a b\" \"c");
    EXPECT_EQ(assembled(dir.file("missing.cfg").c_str(), {"a"}), " a");
    dir.write("two.cfg", "-f\n-n\n");
    EXPECT_EQ(assembled(dir.file("two.cfg").c_str(), {}), "-f -n  ");
    EXPECT_EQ(assembled(dir.file("two.cfg").c_str(), {"x.txt"}), "-f -n  x.txt");
    dir.write("crlf.cfg", "-f\r\n-n\r\n");
    EXPECT_EQ(assembled(dir.file("crlf.cfg").c_str(), {"x"}), "-f -n  x");
    // A carriage return from the command line is a byte of its word.
    EXPECT_EQ(assembled(nullptr, {"a\rb", "c"}), " a\"\r\"b c");
}

TEST(ArgumentText, LoneCarriageReturnInConfigurationEndsItsLine) {
    TempDir dir;
    dir.write("cr.cfg", "-f\n-n\r-p\n-V\n");
    EXPECT_EQ(show_bytes(assembled(dir.file("cr.cfg").c_str(), {"a.txt", "b.txt"})),
              show_bytes("-f -n -p -V  a.txt b.txt"));
    dir.write("cr-end.cfg", "-f\r");
    EXPECT_EQ(show_bytes(assembled(dir.file("cr-end.cfg").c_str(), {"a.txt"})), "-f  a.txt");
}

}  // namespace
