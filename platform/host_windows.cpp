// SPDX-License-Identifier: MIT
// The host interface on Windows. Every text colfit works on is in the run's encoding, code
// page 932 (Shift-JIS) or, when COLFIT_ENCODING asks for it, UTF-8 or EUC-JP (code page
// 20932), whatever code page the system or the console uses: the command line, the program's
// path and the names in directories arrive from the wide (UTF-16) API and are converted here,
// and the names colfit opens are decoded before they reach the wide API. A character that the
// encoding cannot hold never becomes a stand-in such as "?", which the argument layer would take
// for a wildcard; only the program's own path is shown so, and its configuration file opened by
// its wide name.
#include "platform/host_windows.hpp"
#include "platform/host.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.hpp"
#include "base/euc_jp.hpp"
#include "base/fatal.hpp"
#include "base/text_encoding.hpp"
#include "base/utf8.hpp"

// The C runtime would expand wildcards in the words it splits for main; colfit reads the
// command line itself and expands its own.
extern "C" {
int _dowildcard = 0;
}

namespace {

constexpr UINT shift_jis = 932;
constexpr UINT euc_jp = 20932;

// The code page of the run's texts: 932, CP_UTF8 in UTF-8 mode, 20932 in EUC-JP mode.
UINT text_code_page = shift_jis;
TextEncoding text_encoding = TextEncoding::shift_jis;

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

// The form of wide text in code_page, when every character has one that reads back as
// itself: in 932 some characters have a form that reads back as another character, and such a
// form would name another file; in UTF-8 only a lone surrogate has none.
bool narrow_exactly(UINT code_page, std::wstring_view wide, std::string& out) {
    out.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    const bool utf8 = code_page == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* const default_seen = utf8 ? nullptr : &used_default;
    const int length =
        WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, default_seen);
    if (length <= 0 || used_default) return false;
    out.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), length, nullptr, nullptr);
    std::wstring back;
    return from_code_page(code_page, out, back) && back == wide;
}

}  // namespace

char32_t to_code_page(UINT code_page, std::wstring_view wide, std::string& out) {
    if (narrow_exactly(code_page, wide, out)) return 0;
    // Name the first character that does not come back whole.
    std::string one;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair =
            IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        if (!narrow_exactly(code_page, wide.substr(i, units), one)) {
            if (!pair) return wide[i];
            return 0x10000 + ((char32_t{wide[i]} - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
        }
        i += units;
    }
    return 0xFFFD;  // every character alone converts, the whole does not: not in these pages
}

bool from_code_page(UINT code_page, std::string_view bytes, std::wstring& wide) {
    wide.clear();
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    int length =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return true;
}

namespace {

// Ends the run for a character that the run's encoding cannot hold, naming it and where it
// stood; what is left of the run would otherwise work on a different name.
[[noreturn]] void fatal_missing_character(const char* where, char32_t character) {
    char message[160];
    std::snprintf(message, sizeof message, "%s holds U+%04X, which %s cannot hold\r\n", where,
                  static_cast<unsigned>(character),
                  text_code_page == CP_UTF8  ? "UTF-8"
                  : text_code_page == euc_jp ? "code page 20932"
                                             : "code page 932");
    args_fatal(message);
}

// Wide text in the run's encoding, or the end of the run.
std::string narrow_or_die(std::wstring_view wide, const char* where) {
    std::string narrow;
    if (char32_t missing = to_code_page(text_code_page, wide, narrow); missing != 0)
        fatal_missing_character(where, missing);
    return narrow;
}

// Wide text in the run's encoding; false when a character has no form there.
bool narrow_name(std::wstring_view wide, std::string& narrow) {
    return to_code_page(text_code_page, wide, narrow) == 0;
}

// The wide form of a name in the run's encoding; false when the bytes are no text in it, so
// that no file has that name.
bool widen_name(std::string_view name, std::wstring& wide) {
    return from_code_page(text_code_page, name, wide);
}

// The form of wide text that the run's encoding shows best, each character that it cannot
// hold written as "?": for showing a name, never for opening one.
std::string best_form(std::wstring_view wide) {
    std::string shown, one;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair =
            IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
        const std::size_t units = pair ? 2 : 1;
        shown += narrow_exactly(text_code_page, wide.substr(i, units), one) ? one : "?";
        i += units;
    }
    return shown;
}

// The path without the extension of its last component, as the configuration file's name
// is made from it.
std::wstring_view stem_of(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || (separator != std::wstring_view::npos && dot < separator))
        return path;
    return path.substr(0, dot);
}

// The program's path when the run's encoding cannot hold it (C:\Users\José\Tools in 932):
// it is handed out in its best form, and a name made from that form with another extension
// (the configuration file's) is opened by the wide path it stands for.
struct ProgramStandIn {
    std::string stem;        // the best form of the path without its extension
    std::wstring wide_stem;  // the path itself without its extension
};
ProgramStandIn program_stand_in;

// The wide form of a name to open, the stand-in of the program's path taken for the path.
bool wide_name_of(std::string_view name, std::wstring& wide) {
    const ProgramStandIn& program = program_stand_in;
    if (!program.stem.empty() && name.starts_with(program.stem)) {
        const std::string_view extension = name.substr(program.stem.size());
        std::wstring rest;
        if (extension.starts_with('.') &&
            extension.find_first_of("\\/") == std::string_view::npos &&
            widen_name(extension, rest)) {
            wide = program.wide_stem + rest;
            return true;
        }
    }
    return widen_name(name, wide);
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
    std::string held;                      // bytes of a character whose rest is to come
};
ConsoleOutput console_output;

// The length of the longest start of bytes that ends with a whole character: a Shift-JIS lead
// byte at the very end, or the start of a UTF-8 sequence or an EUC-JP character that the bytes
// do not finish, waits.
std::size_t whole_characters(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    if (text_encoding == TextEncoding::shift_jis) {
        std::size_t i = 0;
        while (i + 1 < bytes.size()) i += is_sjis_lead(begin[i]) ? 2 : 1;
        return i < bytes.size() && is_sjis_lead(begin[i]) ? i : bytes.size();
    }
    if (text_encoding == TextEncoding::euc_jp) {
        for (std::size_t back = 1; back <= 2 && back <= bytes.size(); ++back) {
            if (read_euc_jp(end - back, end).status == EucJpStatus::incomplete)
                return bytes.size() - back;
        }
        return bytes.size();
    }
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        if (read_utf8(end - back, end).status == Utf8Status::incomplete) return bytes.size() - back;
    }
    return bytes.size();
}

// How standard input is read when it is a console: a line at a time through the wide API,
// in the run's encoding, handed out as the caller asks for it.
struct ConsoleInput {
    HANDLE handle = INVALID_HANDLE_VALUE;  // the console, or INVALID_HANDLE_VALUE
    std::string line;                      // the typed text read last, encoded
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
    // A typed character that the encoding cannot hold would be lost: the input cannot be read.
    if (!narrow_name(text, in.line)) fatal_cant("read", "-", 1);
    in.taken = 0;
    return true;
}

}  // namespace

// DOS and Windows hand a program its full path; it comes here from GetModuleFileNameW, in
// 932 (a character that 932 lacks shown as "?"), and is lower-cased as entry 0 (names on this
// host are case-blind).
const bool entry0_is_program_path = true;
// "\" and "/" both separate, and "C:\SRC\*.C" or "c:*.c" name a drive, as on DOS.
const bool host_keeps_separators = true;
const bool host_has_drive_letters = true;

void use_text_encoding(TextEncoding encoding) {
    text_encoding = encoding;
    switch (encoding) {
        case TextEncoding::shift_jis:
            text_code_page = shift_jis;
            break;
        case TextEncoding::utf8:
            text_code_page = CP_UTF8;
            break;
        case TextEncoding::euc_jp:
            text_code_page = euc_jp;
            break;
    }
}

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
    std::string narrow;
    if (to_code_page(text_code_page, wide, narrow) != 0) {
        narrow = best_form(wide);
        program_stand_in.wide_stem = stem_of(wide);
        program_stand_in.stem = best_form(program_stand_in.wide_stem);
    }
    ByteBuffer path(narrow.size() + 1, 256);
    path.append(narrow);
    return path;
}

bool file_names_ignore_case() {
    return true;
}

namespace {

// The host's identity of the disk file that fd reads or writes, when it is one.
bool identify_disk_file(int fd, std::uint64_t& volume, std::uint64_t& index) {
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    volume = info.dwVolumeSerialNumber;
    index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    return true;
}

// Examines an open input against output. Any character device counts as a terminal, the
// console and NUL alike.
InputFile examined_input(std::FILE* stream, const OutputFile& output) {
    InputFile input{stream, _isatty(_fileno(stream)) != 0, false, false};
    std::uint64_t volume = 0, index = 0;
    input.is_file = identify_disk_file(_fileno(stream), volume, index);
    input.is_output =
        input.is_file && output.is_file && volume == output.volume && index == output.index;
    return input;
}

}  // namespace

OutputFile examine_output() {
    OutputFile output{};
    output.is_terminal = _isatty(_fileno(stdout)) != 0;
    output.is_file = identify_disk_file(_fileno(stdout), output.volume, output.index);
    return output;
}

void gather_output(std::span<unsigned char> buffer) {
    std::setvbuf(stdout, reinterpret_cast<char*>(buffer.data()), _IOFBF, buffer.size());
}

bool hand_over_output() {
    return std::fflush(stdout) == 0;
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

bool write_output(const unsigned char* bytes, std::size_t count) {
    if (console_output.handle == INVALID_HANDLE_VALUE)
        return std::fwrite(bytes, 1, count, stdout) == count;
    // Decoded in whole characters: a character cut at the end of one write waits for the rest
    // of its bytes in the next.
    std::string& piece = console_output.held;
    piece.append(reinterpret_cast<const char*>(bytes), count);
    const std::size_t whole = whole_characters(piece);
    if (whole == 0) return true;
    const int size = static_cast<int>(whole);
    const int length = MultiByteToWideChar(text_code_page, 0, piece.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(text_code_page, 0, piece.data(), size, wide.data(), length);
    piece.erase(0, whole);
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

namespace {

// Reads input byte by byte from the stream up to the end of the line or size bytes.
std::size_t read_stream_line(std::FILE* input, unsigned char* block, std::size_t size) {
    std::size_t count = 0;
    for (int c; count < size && (c = std::getc(input)) != EOF;) {
        block[count++] = static_cast<unsigned char>(c);
        if (c == '\n') break;
    }
    return count;
}

// Reads input up to the end of the line, size bytes or the end of the input, whichever comes
// first; 0 at the end. Text typed at a console arrives in the run's encoding, whatever the
// console's code page.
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

}  // namespace

long read_input(std::FILE* input, unsigned char* buffer, std::size_t size, bool by_line) {
    // fread would wait for the whole block: a line at a time, as typed.
    const std::size_t count =
        by_line ? read_line(input, buffer, size) : std::fread(buffer, 1, size, input);
    if (count == 0 && std::ferror(input)) return -1;
    return static_cast<long>(count);
}

bool reads_back_output(std::FILE* input) {
    // The same file: same volume and file index, and bytes left to read behind the input's
    // position.
    auto in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
    auto out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || in == out) return false;
    if (GetFileType(in) != FILE_TYPE_DISK || GetFileType(out) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!GetFileInformationByHandle(in, &a) || !GetFileInformationByHandle(out, &b)) return false;
    if (a.dwVolumeSerialNumber != b.dwVolumeSerialNumber || a.nFileIndexHigh != b.nFileIndexHigh ||
        a.nFileIndexLow != b.nFileIndexLow)
        return false;
    LARGE_INTEGER size, offset, zero{};
    if (!GetFileSizeEx(in, &size) || !SetFilePointerEx(in, zero, &offset, FILE_CURRENT))
        return true;
    return offset.QuadPart < size.QuadPart;
}

bool close_output() {
    return std::fflush(stdout) == 0 && std::fclose(stdout) == 0;
}

InputFile open_input(const char* name, const OutputFile& output) {
    std::wstring wide;
    if (!widen_name(name, wide)) return {};
    // A directory is no input; _wfopen would refuse it too, but not on every runtime.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    std::FILE* stream = _wfopen(wide.c_str(), L"rb");
    if (stream == nullptr) return {};
    return examined_input(stream, output);
}

InputFile examine_standard_input(const OutputFile& output) {
    return examined_input(stdin, output);
}

namespace {

// Failures that mean "there is nothing to be had here".
bool means_not_there(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_NAME ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_DRIVE ||
           error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_DIRECTORY;
}

bool means_no_memory(DWORD error) {
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
}

// Whether a name that could not be opened with error names a special file: one that no open
// reaches, or whose attributes say it is no plain file.
bool names_special_file(DWORD error, const std::wstring& wide) {
    constexpr DWORD no_such_device = 433;  // ERROR_NO_SUCH_DEVICE; mingw-w64's headers lack it
    if (error == ERROR_CANT_ACCESS_FILE || error == no_such_device) return true;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

}  // namespace

FileReading read_regular_file(const char* name, bool (*take)(void* context, std::string_view piece),
                              void* context) {
    std::wstring wide;
    if (!wide_name_of(name, wide)) return FileReading::none;
    // A directory does not open without backup semantics; a device or a pipe opens but is
    // not a disk file.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (means_not_there(error)) return FileReading::none;
        // A special file may refuse to be opened at all: a socket (ERROR_CANT_ACCESS_FILE for
        // the reparse point of an AF_UNIX socket, ERROR_NO_SUCH_DEVICE under Wine); being no
        // regular file, it is none of the program's.
        if (names_special_file(error, wide)) return FileReading::none;
        return means_no_memory(error) ? FileReading::no_memory : FileReading::failed;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return FileReading::none;
    }
    FileReading result = FileReading::read;
    static char piece[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, sizeof piece, &got, nullptr)) {
            result = means_no_memory(GetLastError()) ? FileReading::no_memory : FileReading::failed;
            break;
        }
        if (got == 0 || !take(context, std::string_view(piece, got))) break;
    }
    CloseHandle(file);
    return result;
}

namespace {

// One directory search: the host's handle, the entry it reported last and that entry's
// name in the run's encoding.
struct Search {
    HANDLE handle;
    WIN32_FIND_DATAW found;
    bool pending;  // found holds an entry not yet reported
    std::string name;
};

Search* search_of(const SearchRecord& record) {
    return static_cast<Search*>(record.handle);
}

// Ends the search with the host's reason for the failure in error.
const char* search_failed(SearchRecord& record, DWORD error) {
    record.failure = means_no_memory(error) ? SearchFailure::no_memory : SearchFailure::failed;
    end_search(record);
    return nullptr;
}

}  // namespace

void end_search(SearchRecord& record) {
    if (Search* search = search_of(record)) {
        FindClose(search->handle);
        delete search;
    }
    record.handle = nullptr;
}

SearchRecord::~SearchRecord() {
    end_search(*this);
}

const char* find_first(char* search_path, std::size_t directory_length, unsigned mask,
                       SearchRecord& record) {
    end_search(record);
    record.mask = mask;
    record.failure = SearchFailure::none;
    std::wstring pattern;
    if (!widen_name(std::string_view(search_path, directory_length), pattern)) return nullptr;
    pattern += L'*';
    auto* search = new Search{};
    search->handle = FindFirstFileW(pattern.c_str(), &search->found);
    if (search->handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        delete search;
        // An empty directory reports no file; an absent or forbidden one names nothing.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES || means_not_there(error))
            return nullptr;
        return search_failed(record, error);
    }
    search->pending = true;
    record.handle = search;
    return find_next(record);
}

const char* find_next(SearchRecord& record) {
    Search* search = search_of(record);
    if (search == nullptr) return nullptr;
    for (;;) {
        if (!search->pending && !FindNextFileW(search->handle, &search->found)) {
            const DWORD error = GetLastError();
            return error == ERROR_NO_MORE_FILES ? nullptr : search_failed(record, error);
        }
        search->pending = false;
        const DWORD attributes = search->found.dwFileAttributes;
        // Hidden and system entries are not listed, as the DOS search leaves them out.
        if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
        const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (is_directory && (record.mask & search_all) == 0) continue;
        // A name that the encoding cannot hold cannot be named by any word, nor opened.
        if (!narrow_name(search->found.cFileName, search->name)) continue;
        record.attribute = is_directory ? attribute_directory : 0;
        return search->name.c_str();
    }
}
