// SPDX-License-Identifier: MIT
// The Windows host: the command line's tail, the conversions to and from code page 932, the
// directory search and the opening of names in 932. Runs on Windows (under Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/host.hpp"
#include "platform/host_windows.hpp"
#include "wildcard/expand_wildcard.hpp"

namespace {

struct TailCase {
    const wchar_t* line;
    const wchar_t* tail;
};

TEST(WindowsCommandLine, ProgramNameComesOffByTheWindowsRule) {
    const TailCase cases[] = {
        // A quoted name runs to the next quote, blanks and all.
        {L"\"C:\\Program Files\\colfit.exe\" -n a.txt", L" -n a.txt"},
        {L"\"C:\\Tools\\colfit.exe\"", L""},
        {L"\"colfit\"-n", L"-n"},
        {L"\"unclosed name -n", L""},
        // Any other name runs to the first blank or tab.
        {L"colfit -n a.txt", L" -n a.txt"},
        {L"colfit\t*.txt", L"\t*.txt"},
        {L"colfit", L""},
        {L"C:\\Tools\\colfit.exe  'a b'  ", L"  'a b'  "},
        {L"co\"lf\"it x", L" x"},
        {L"", L""},
    };
    for (const TailCase& c : cases)
        EXPECT_EQ(tail_of_command_line(c.line), std::wstring_view(c.tail)) << c.line;
}

struct NarrowCase {
    std::wstring wide;
    std::string narrow;  // the 932 bytes, when missing is 0
    char32_t missing;    // the character named when 932 cannot hold one
};

TEST(WindowsCodePage932, ConvertsExactlyOrNamesTheMissingCharacter) {
    const NarrowCase cases[] = {
        {L"", "", 0},
        {L" -n *.txt", " -n *.txt", 0},
        {L"\x8868.txt", "\x95\x5c.txt", 0},        // 表: its second byte is "\"
        {L"\xFF76\xFF9E", "\xb6\xde", 0},          // half-width katakana and voiced mark
        {L"\xFF21\xFF11", "\x82\x60\x82\x50", 0},  // full-width A and 1
        {L"\xFF3C", "\x81\x5f", 0},                // full-width backslash
        {L"caf\x00E9.txt", "", 0x00E9},
        {L"a \x20AC b", "", 0x20AC},
        {L"\xD83D\xDE00.txt", "", 0x1F600},  // a character beyond the basic plane
        {L"x\x4E02y", "", 0x4E02},           // an ideograph that 932 lacks
    };
    for (const NarrowCase& c : cases) {
        std::string narrow;
        EXPECT_EQ(to_code_page(932, c.wide, narrow), c.missing);
        if (c.missing == 0) {
            EXPECT_EQ(narrow, c.narrow);
        }
    }
}

TEST(WindowsCodePageUtf8, EveryCharacterButALoneSurrogate) {
    std::string narrow;
    EXPECT_EQ(to_code_page(CP_UTF8, L"caf\x00E9 \x8868\xD83D\xDE00", narrow), 0u);
    EXPECT_EQ(narrow, "caf\xc3\xa9 \xe8\xa1\xa8\xf0\x9f\x98\x80");
    EXPECT_EQ(to_code_page(CP_UTF8,
                           L"a\xD800"
                           L"b",
                           narrow),
              0xD800u);
    std::wstring wide;
    EXPECT_FALSE(from_code_page(CP_UTF8, "a\xc3", wide));
}

TEST(WindowsCodePage932, DecodesOnlyWholeText) {
    std::wstring wide;
    EXPECT_TRUE(from_code_page(932, "\x95\x5c\\\x83\x5c.c", wide));
    EXPECT_EQ(wide, L"\x8868\\\x30BD.c");
    EXPECT_FALSE(from_code_page(932, "a\x81", wide));  // a lead byte without its partner
    EXPECT_TRUE(from_code_page(932, "", wide));
    EXPECT_TRUE(wide.empty());
}

// A fresh directory under the temporary folder, made the current one while the test runs.
class WindowsTree : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t base[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, base), 0u);
        root_ = std::wstring(base) + L"colfit-host-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        wchar_t here[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, here);
        previous_ = here;
        ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryW(previous_.c_str());
        remove_tree(root_);
    }

    static void make_file(const std::wstring& name, DWORD attributes = 0,
                          std::string_view bytes = {}) {
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

    // The length of the directory part of search_path, as the walker finds it: up to its last "\",
    // "/" or drive ":", neither byte of a double-byte character counting (0x5C is the second
    // byte of many).
    static std::size_t directory_part(const char* search_path) {
        std::size_t end = 0;
        for (std::size_t i = 0; search_path[i] != '\0';) {
            const auto c = static_cast<unsigned char>(search_path[i]);
            if (is_sjis_lead(c) && search_path[i + 1] != '\0') {
                i += 2;
                continue;
            }
            ++i;
            if (c == '\\' || c == '/' || c == ':') end = i;
        }
        return end;
    }

    // The names a search reports, in its order, and which of them are directories.
    static std::vector<std::string> listing(const char* search_path, unsigned mask) {
        std::string copy = search_path;
        std::vector<std::string> names;
        SearchRecord record;
        for (const char* name = find_first(copy.data(), directory_part(search_path), mask, record);
             name != nullptr; name = find_next(record)) {
            std::string entry = name;
            if (entry == "." || entry == "..") continue;
            if ((record.attribute & attribute_directory) != 0) entry += "/";
            names.push_back(entry);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(copy, search_path) << "the search search_path is restored";
        return names;
    }

  private:
    static void remove_tree(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring full = path + L"\\" + name;
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove_tree(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    std::wstring root_;
    std::wstring previous_;
};

TEST_F(WindowsTree, SearchLeavesOutHiddenSystemAndUnnamableEntries) {
    make_file(L"Plain.TXT");
    make_file(L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    make_file(L"system.txt", FILE_ATTRIBUTE_SYSTEM);
    make_file(L"caf\x00E9.txt");  // 932 has no é
    make_file(L"\x8868.txt");     // 表
    ASSERT_TRUE(CreateDirectoryW(L"Sub", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"HiddenDir", nullptr));
    SetFileAttributesW(L"HiddenDir", FILE_ATTRIBUTE_HIDDEN);

    const std::vector<std::string> files = {"Plain.TXT", "\x95\x5c.txt"};
    EXPECT_EQ(listing("*", search_files), files);
    const std::vector<std::string> all = {"Plain.TXT", "Sub/", "\x95\x5c.txt"};
    EXPECT_EQ(listing("*.*", search_all), all);
}

TEST_F(WindowsTree, SearchTakesEitherSeparatorDriveLettersAndDoubleByteDirectories) {
    ASSERT_TRUE(CreateDirectoryW(L"Src", nullptr));
    make_file(L"Src\\Main.C");
    ASSERT_TRUE(CreateDirectoryW(L"\x8868", nullptr));  // 表, whose second byte is "\"
    make_file(L"\x8868\\Q.C");
    const std::vector<std::string> main_c = {"Main.C"};
    EXPECT_EQ(listing("Src\\*.*", search_files), main_c);
    EXPECT_EQ(listing("src/*.*", search_files), main_c);
    const std::vector<std::string> q_c = {"Q.C"};
    EXPECT_EQ(listing("\x95\x5c\\*.*", search_files), q_c);

    // The drive and the folder of the current directory, as a user would type them.
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::string narrow;
    ASSERT_EQ(to_code_page(932, here, narrow), 0u);
    EXPECT_EQ(listing((narrow + "\\Src\\*.*").c_str(), search_files), main_c);
    const std::string drive = narrow.substr(0, 2);  // "C:" and the like
    EXPECT_EQ(listing((drive + "Src\\*.*").c_str(), search_files), main_c);
    EXPECT_EQ(listing((drive + "*").c_str(), search_all),
              (std::vector<std::string>{"Src/", "\x95\x5c/"}));

    EXPECT_TRUE(listing("Missing\\*", search_all).empty());
    EXPECT_TRUE(listing("\x81\x7f\\*", search_all).empty());  // no 932 text, so no folder
}

TEST_F(WindowsTree, NamesInCodePage932OpenAsWideNames) {
    make_file(L"\x8868\x30BD.txt", 0, "a\r\nb\x1a\n");  // 表ソ, both with a "\" byte
    const OutputFile output = examine_output();
    std::FILE* input = open_input("\x95\x5c\x83\x5c.txt", output).stream;
    ASSERT_NE(input, nullptr);
    char bytes[16];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, input);
    std::fclose(input);
    EXPECT_EQ(std::string(bytes, got), "a\r\nb\x1a\n") << "binary mode";

    ASSERT_TRUE(CreateDirectoryW(L"Dir", nullptr));
    EXPECT_EQ(open_input("Dir", output).stream, nullptr);
    EXPECT_EQ(open_input("missing.txt", output).stream, nullptr);
    EXPECT_EQ(open_input("a\x81", output).stream, nullptr);

    std::string read;
    auto take = [](void* context, std::string_view piece) {
        static_cast<std::string*>(context)->append(piece);
        return true;
    };
    EXPECT_EQ(read_regular_file("\x95\x5c\x83\x5c.txt", take, &read), FileReading::read);
    EXPECT_EQ(read, "a\r\nb\x1a\n");
    EXPECT_EQ(read_regular_file("Dir", take, &read), FileReading::none);
    EXPECT_EQ(read_regular_file("NUL", take, &read), FileReading::none);
}

// The entries the walker makes of a word on this host, in the order it makes them.
std::vector<std::string> expand(const std::string& word) {
    std::string pattern = word;
    ArgVector args = make_arg_vector();
    std::vector<std::string> entries;
    if (expand_wildcard(pattern.data(), args, TextEncoding::shift_jis) == 0)
        entries.assign(args.entries, args.entries + args.count);
    std::sort(entries.begin(), entries.end());
    drop_entries(args, 0);
    return entries;
}

TEST_F(WindowsTree, WalkerKeepsSeparatorsAsTypedAndTakesDriveLetters) {
    make_file(L"A.C");
    make_file(L"Hidden.C", FILE_ATTRIBUTE_HIDDEN);
    make_file(L"System.C", FILE_ATTRIBUTE_SYSTEM);
    ASSERT_TRUE(CreateDirectoryW(L"Src", nullptr));
    make_file(L"Src\\Main.C");
    ASSERT_TRUE(CreateDirectoryW(L"Src\\Sub", nullptr));
    make_file(L"Src\\Sub\\X.C");
    ASSERT_TRUE(CreateDirectoryW(L"\x8868", nullptr));  // 表
    make_file(L"\x8868\\Q.C");

    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::string folder;
    ASSERT_EQ(to_code_page(932, here, folder), 0u);
    const std::string drive = folder.substr(0, 2);
    using Names = std::vector<std::string>;
    EXPECT_EQ(expand("*.c"), Names{"A.C"});
    EXPECT_EQ(expand("SRC\\*.C"), Names{"SRC\\Main.C"});
    EXPECT_EQ(expand("src/*.c"), Names{"src/Main.C"});
    EXPECT_EQ(expand("*\\*.c"), (Names{"Src\\Main.C", "\x95\x5c\\Q.C"}));
    EXPECT_EQ(expand("*/sub\\*.c"), Names{"Src/sub\\X.C"});
    EXPECT_EQ(expand("*\\*/*.c"), Names{"Src\\Sub/X.C"});
    EXPECT_EQ(expand("\x95\x5c\\*.c"), Names{"\x95\x5c\\Q.C"});
    EXPECT_EQ(expand(folder + "\\SRC\\*.C"), Names{folder + "\\SRC\\Main.C"});
    EXPECT_EQ(expand(drive + "*.c"), Names{drive + "A.C"});
    EXPECT_EQ(expand(drive + "s*\\*.c"), Names{drive + "Src\\Main.C"});
}

}  // namespace
