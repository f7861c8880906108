// SPDX-License-Identifier: MIT
// The host interface on Windows. Every text colfit works on is code page 932 (Shift-JIS),
// whatever code page the system or the console uses: the command line, the program's path
// and the names in directories arrive from the wide (UTF-16) API and are converted to 932
// here, and the names colfit opens are decoded from 932 before they reach the wide API. A
// character that 932 cannot hold never becomes a stand-in such as "?", which the argument
// layer would take for a wildcard.
#include "platform/host_windows.hpp"
#include "platform/host.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.hpp"
#include "base/fatal.hpp"

// The C runtime would expand wildcards in the words it splits for main; colfit reads the
// command line itself and expands its own.
extern "C" {
int _dowildcard = 0;
}

namespace {

constexpr UINT shift_jis = 932;

}  // namespace

std::wstring_view tail_of_command_line(std::wstring_view line) {
    std::size_t end;
    if (!line.empty() && line.front() == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(L" \t");
        if (end == std::wstring_view::npos) end = line.size();
    }
    return line.substr(end);
}

namespace {

// The 932 form of wide text, when every character has one that reads back as itself: some
// characters have a 932 form that reads back as another character, and such a form would
// name another file.
bool narrow_exactly(std::wstring_view wide, std::string& out) {
    out.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    BOOL used_default = FALSE;
    const int length = WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, &used_default);
    if (length <= 0 || used_default) return false;
    out.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), length,
                        nullptr, nullptr);
    std::wstring back;
    return from_code_page_932(out, back) && back == wide;
}

}  // namespace

char32_t to_code_page_932(std::wstring_view wide, std::string& out) {
    if (narrow_exactly(wide, out)) return 0;
    // Name the first character that does not come back whole.
    std::string one;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair =
            IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        if (!narrow_exactly(wide.substr(i, units), one)) {
            if (!pair) return wide[i];
            return 0x10000 + ((char32_t{wide[i]} - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
        }
        i += units;
    }
    return 0xFFFD;  // every character alone converts, the whole does not: not in 932
}

bool from_code_page_932(std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    int length =
        MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return true;
}

namespace {

// Ends the run for a character that code page 932 cannot hold, naming it and where it
// stood; what is left of the run would otherwise work on a different name.
[[noreturn]] void fatal_missing_character(const char* where, char32_t character) {
    char message[160];
    std::snprintf(message, sizeof message, "%s holds U+%04X, which code page 932 cannot hold\r\n",
                  where, static_cast<unsigned>(character));
    args_fatal(message);
}

// The 932 form of wide text, or the end of the run.
std::string narrow_or_die(std::wstring_view wide, const char* where) {
    std::string narrow;
    if (char32_t missing = to_code_page_932(wide, narrow); missing != 0)
        fatal_missing_character(where, missing);
    return narrow;
}

// The wide form of a 932 name; false when the bytes are not 932 text, so that no file has
// that name.
bool widen_name(const char* name, std::wstring& wide) {
    return from_code_page_932(std::string_view(name), wide);
}

// The console, when a standard handle is one.
HANDLE console_of(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return INVALID_HANDLE_VALUE;
    return handle;
}

// How standard output is written: through the console's wide API when it is a console.
struct ConsoleOutput {
    HANDLE handle = INVALID_HANDLE_VALUE;  // the console, or INVALID_HANDLE_VALUE
    char held_lead = 0;                    // a lead byte whose partner is still to come
};
ConsoleOutput console_output;

// How standard input is read when it is a console: a line at a time through the wide API,
// in 932, handed out as the caller asks for it.
struct ConsoleInput {
    HANDLE handle = INVALID_HANDLE_VALUE;  // the console, or INVALID_HANDLE_VALUE
    std::string line;                      // the typed text read last, in 932
    std::size_t taken = 0;                 // bytes of line handed out
    wchar_t held_surrogate = 0;            // the first half of a pair cut by the read
    bool ended = false;                    // Ctrl-Z was typed, or the console is gone
};
ConsoleInput console_input;

// Reads the next piece of typed text into console_input.line; false at the end.
bool read_console() {
    ConsoleInput& in = console_input;
    wchar_t typed[4096];
    typed[0] = in.held_surrogate;
    const DWORD kept = in.held_surrogate != 0 ? 1 : 0;
    DWORD got = 0;
    if (in.ended || !ReadConsoleW(in.handle, typed + kept, 4096 - kept, &got, nullptr) ||
        got == 0) {
        in.ended = true;
        return false;
    }
    std::wstring_view text(typed, kept + got);
    in.held_surrogate = 0;
    if (IS_HIGH_SURROGATE(text.back())) {
        in.held_surrogate = text.back();
        text.remove_suffix(1);
    }
    // Ctrl-Z at the start of a line ends typed input, as everywhere on this host.
    if (!text.empty() && text.front() == 0x1A) {
        in.ended = true;
        return false;
    }
    // A typed character that 932 cannot hold would be lost: the input cannot be read.
    if (to_code_page_932(text, in.line) != 0) fatal_cant("read", "-", 1);
    in.taken = 0;
    return true;
}

}  // namespace

// DOS and Windows hand a program its full path; it comes here from GetModuleFileNameW, in
// 932, and is lower-cased as entry 0 (names on this host are case-blind).
const bool entry0_is_program_path = true;
// "\" and "/" both separate, and "C:\SRC\*.C" or "c:*.c" name a drive, as on DOS.
const bool host_keeps_separators = true;
const bool host_has_drive_letters = true;

void prepare_standard_streams() {
    // Binary mode: the bytes pass as they are, so a CR LF stays CR LF, a lone LF stays LF and
    // 0x1A is an ordinary byte, as on every other host.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    console_output.handle = console_of(STD_OUTPUT_HANDLE);
    console_input.handle = console_of(STD_INPUT_HANDLE);
}

CommandTail command_tail(int, char**) {
    // The tail lives for the whole run, as the command line itself does.
    static const std::string tail =
        narrow_or_die(tail_of_command_line(GetCommandLineW()), "the command line");
    CommandTail result{};
    result.is_text = true;
    result.text = tail;
    return result;
}

ByteBuffer program_path(const char*) {
    // GetModuleFileNameW does not say how long the path is; a result that fills the buffer
    // may have been cut, so the buffer grows until the path fits.
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
        if (length == 0) {
            wide.clear();
            break;
        }
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        wide.resize(wide.size() * 2);
    }
    std::string narrow = narrow_or_die(wide, "the program's path");
    ByteBuffer path(narrow.size() + 1, 256);
    path.append(narrow);
    return path;
}

bool file_names_ignore_case() {
    return true;
}

bool is_terminal(int fd) {
    // Any character device counts, the console and NUL alike.
    return _isatty(fd) != 0;
}

void write_raw(int fd, std::string_view bytes) {
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD chunk = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
        bytes.remove_prefix(written);
    }
}

std::size_t read_line(std::FILE* input, unsigned char* block, std::size_t size) {
    if (input != stdin || console_input.handle == INVALID_HANDLE_VALUE)
        return read_stream_line(input, block, size);
    ConsoleInput& in = console_input;
    while (in.taken == in.line.size())
        if (!read_console()) return 0;
    const std::string_view rest = std::string_view(in.line).substr(in.taken);
    std::size_t count = std::min(rest.size(), size);
    if (std::size_t end = rest.find('\n'); end < count) count = end + 1;
    std::memcpy(block, rest.data(), count);
    in.taken += count;
    return count;
}

bool write_output(const unsigned char* bytes, std::size_t count) {
    if (console_output.handle == INVALID_HANDLE_VALUE)
        return std::fwrite(bytes, 1, count, stdout) == count;
    // Decoded from 932 in whole characters: a lead byte at the end of one write waits for
    // its partner in the next.
    std::string piece;
    if (console_output.held_lead != 0) piece.push_back(console_output.held_lead);
    piece.append(reinterpret_cast<const char*>(bytes), count);
    console_output.held_lead = 0;
    std::size_t whole = 0;
    for (std::size_t i = 0; i < piece.size();) {
        if (is_sjis_lead(static_cast<unsigned char>(piece[i])) && i + 1 == piece.size()) {
            console_output.held_lead = piece[i];
            break;
        }
        i += is_sjis_lead(static_cast<unsigned char>(piece[i])) ? 2 : 1;
        whole = i;
    }
    if (whole == 0) return true;
    int length =
        MultiByteToWideChar(shift_jis, 0, piece.data(), static_cast<int>(whole), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(shift_jis, 0, piece.data(), static_cast<int>(whole), wide.data(), length);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        if (!WriteConsoleW(console_output.handle, wide.data() + done,
                           static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

std::FILE* open_input(const char* name) {
    std::wstring wide;
    if (!widen_name(name, wide)) return nullptr;
    // A directory is no input; _wfopen would refuse it too, but not on every runtime.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    return _wfopen(wide.c_str(), L"rb");
}

bool read_regular_file(const char* name, bool (*take)(void* context, std::string_view piece),
                       void* context) {
    std::wstring wide;
    if (!widen_name(name, wide)) return false;
    // A directory does not open without backup semantics; a device or a pipe opens but is
    // not a disk file.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    static char piece[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, sizeof piece, &got, nullptr) || got == 0) break;
        if (!take(context, std::string_view(piece, got))) break;
    }
    CloseHandle(file);
    return true;
}

namespace {

// One directory search: the host's handle, the entry it reported last and that entry's
// name in 932.
struct Search {
    HANDLE handle;
    WIN32_FIND_DATAW found;
    bool pending;  // found holds an entry not yet reported
    std::string name;
};

Search* search_of(const SearchRecord& record) {
    return static_cast<Search*>(record.handle);
}

void end_search(SearchRecord& record) {
    if (Search* search = search_of(record)) {
        FindClose(search->handle);
        delete search;
    }
    record.handle = nullptr;
}

// The length of the directory part of spec: up to its last "\", "/" or drive ":". Neither
// byte of a double-byte character counts: 0x5C is the second byte of many.
std::size_t directory_part(const char* spec) {
    std::size_t end = 0;
    for (std::size_t i = 0; spec[i] != '\0';) {
        const auto c = static_cast<unsigned char>(spec[i]);
        if (is_sjis_lead(c) && spec[i + 1] != '\0') {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/' || c == ':') end = i;
    }
    return end;
}

}  // namespace

SearchRecord::~SearchRecord() {
    end_search(*this);
}

const char* find_first(char* spec, unsigned mask, SearchRecord& record) {
    end_search(record);
    record.mask = mask;
    std::wstring pattern;
    if (!from_code_page_932(std::string_view(spec, directory_part(spec)), pattern)) return nullptr;
    pattern += L'*';
    auto* search = new Search{};
    search->handle = FindFirstFileW(pattern.c_str(), &search->found);
    if (search->handle == INVALID_HANDLE_VALUE) {
        delete search;
        return nullptr;
    }
    search->pending = true;
    record.handle = search;
    return find_next(record);
}

const char* find_next(SearchRecord& record) {
    Search* search = search_of(record);
    if (search == nullptr) return nullptr;
    for (;;) {
        if (!search->pending && !FindNextFileW(search->handle, &search->found)) return nullptr;
        search->pending = false;
        const DWORD attributes = search->found.dwFileAttributes;
        // Hidden and system entries are not listed, as the DOS search leaves them out.
        if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
        const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (is_directory && (record.mask & search_all) == 0) continue;
        // A name that 932 cannot hold cannot be named by any word, nor opened from a list.
        if (to_code_page_932(search->found.cFileName, search->name) != 0) continue;
        record.attribute = is_directory ? attribute_directory : 0;
        return search->name.c_str();
    }
}
