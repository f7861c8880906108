// SPDX-License-Identifier: MIT
// The one interface between colfit and its host: everything the program asks of the system
// beyond the standard library goes through these functions. host_posix.cpp implements them
// for Linux and other POSIX systems; a host of another kind implements the same declarations
// in a file of its own beside it, and nothing above this folder changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "base/byte_buffer.hpp"
#include "base/text_encoding.hpp"

// Start-up: puts the standard streams into the mode in which the bytes pass unchanged (on
// POSIX hosts they already are).
void prepare_standard_streams();

// Tells the host the encoding of the run's texts, before anything asks it for one: a host
// whose own names and command line are in another encoding (Windows: UTF-16) converts them to
// this one, and the names it is handed back from it. POSIX hosts pass bytes as they are.
void use_text_encoding(TextEncoding encoding);

// The command tail as the host keeps it. A host that keeps the command line as typed gives
// its text behind the program name; a host whose shell has already split the words (POSIX)
// gives those words, which the argument layer writes back into tail text.
struct CommandTail {
    bool is_text;                  // text holds the tail; otherwise words do
    std::string_view text;         // the raw tail, without the program name
    std::span<char* const> words;  // the words after the program name
};
CommandTail command_tail(int argc, char** argv);

// Whether entry 0 of the argument vector is the program path (true) or the argv0 that the
// program was started with. Windows hands a program its name in the system's code page,
// which may not hold it; its own path comes in 932 from program_path.
extern const bool entry0_is_program_path;

// The path of the running program as the host reports it, from which the configuration
// file's name is made: the executable file however the program was started (through a
// symbolic link, or found along PATH), also when that file has been deleted since. When the
// host cannot say, the program as the shell found it from argv0 (program_search.hpp on POSIX
// hosts); the empty text when that fails too, and then no configuration file is read.
ByteBuffer program_path(const char* argv0);

// Whether the host's file names ignore letter case. Only where they do is the program's own
// path shown lower-cased in its messages; where they do not, a lowered path would name a file
// that does not exist.
bool file_names_ignore_case();

// Standard output as the run finds it, examined once, before the first input.
struct OutputFile {
    bool is_terminal;      // its text goes out line by line, as it is made (a console, a tty)
    bool is_file;          // a regular (disk) file: the only kind of output an input can be
    std::uint64_t volume;  // with is_file, the host's identity of that file
    std::uint64_t index;
};
OutputFile examine_output();

// Writes converted text to standard output. On a host whose console does not show 932 text
// as it stands, text bound for the console is shown as the characters it holds; anything
// else receives the bytes. On POSIX hosts the bytes go to the descriptor itself, going on
// after interruptions and waiting for a descriptor that says "try again" (one left
// non-blocking by whoever passed it on), so nothing is lost to it: at once, or gathered
// (gather_output). False when a write failed.
bool write_output(const unsigned char* bytes, std::size_t count);

// Has standard output gather what write_output is given in buffer, which the caller lends for
// the rest of the run, and hand it to the host a buffer at a time: the output of many small
// inputs then goes out in a few large writes. Not for a terminal, whose reader waits for each
// line.
void gather_output(std::span<unsigned char> buffer);

// Hands what standard output has gathered to the host; false when that write failed.
bool hand_over_output();

// Writes all of bytes to fd unbuffered and unformatted, going on after partial writes and
// interruptions. A failure is dropped: these writes carry diagnostics, which have nowhere else
// to go.
void write_raw(int fd, std::string_view bytes);

// An input as the host finds it, examined once: when it is opened (standard input when it is
// first converted).
struct InputFile {
    std::FILE* stream;  // null when the input cannot be opened or is a directory
    bool is_terminal;   // typed at a terminal: read and converted line by line
    bool is_file;       // a regular (disk) file, whose reading waits for no other process
    bool is_output;     // the very file that standard output writes to (see reads_back_output)
};

// Opens a named input for reading, bytes unchanged, and examines it against output. The
// stream is null when the input cannot be opened or is a directory, which cannot be read as
// a file.
InputFile open_input(const char* name, const OutputFile& output);

// Examines standard input against output, as open_input does a named one.
InputFile examine_standard_input(const OutputFile& output);

// Reads the next piece of an input, at most size bytes, no further than the end of a line
// when by_line (text typed at a terminal, or read for one, goes on line by line): the count,
// 0 at the end of the input, -1 when reading fails. On POSIX hosts the descriptor is read
// directly, with the same going on and waiting as write_output.
long read_input(std::FILE* input, unsigned char* buffer, std::size_t size, bool by_line);

// Whether converting input would read back its own output: it is the file that standard
// output writes to, and bytes are left to read in it (so each block written would come round
// again, growing the file until the disk is full). Asked of an input that is_output, once the
// output gathered before it has been handed over (the bytes to read are counted in the file).
bool reads_back_output(std::FILE* input);

// Hands standard output over at the end of the run, what it has gathered too, and closes it;
// false when that reports a failure of writing. A standard output that was never open is no
// failure when nothing was written to it (any write would have failed before).
bool close_output();

// What came of reading a file that may hold default arguments.
enum class FileReading {
    read,       // it was a regular file, read to its end
    none,       // there is no such file, it may not be read, or it is no regular file
    no_memory,  // the host had no memory for opening or reading it
    failed,     // opening, examining or reading it failed for any other reason
};

// Reads the file called name piece by piece when it is a regular file, handing each piece to
// take(context, piece) until that gives false or the file ends. Anything that is not a
// regular file is not read at all: a FIFO would hold the caller until some process writes to
// it, a device such as /dev/zero would be read for ever.
FileReading read_regular_file(const char* name, bool (*take)(void* context, std::string_view piece),
                              void* context);

// How the walker writes the paths it makes. With host_keeps_separators every "\\" or "/" of a
// word stays as typed, and a directory found is followed by the separator that ended its
// component; otherwise each becomes "/", the one separator the host knows. With
// host_has_drive_letters a drive letter and ":" may lead a word ("c:*.c"), and the search
// path's directory part ends behind it.
extern const bool host_keeps_separators;
extern const bool host_has_drive_letters;

// Directory search. find_first starts a search over the directory that a search path names,
// find_next goes on with it; each level of the walker has its own record.

// Attribute masks: the last component of a word yields files only; where more path follows,
// directories are wanted too.
inline constexpr unsigned search_files = 0x01;
inline constexpr unsigned search_all = 0x10;

// The attribute bit of a directory.
inline constexpr unsigned char attribute_directory = 0x10;

// Why a search ended before the end of its listing.
enum class SearchFailure {
    none,       // it did not: the listing ended, or the directory is absent or may not be read
    no_memory,  // the host had no memory for listing the directory
    failed,     // listing the directory failed for any other reason (descriptors, I/O)
};

struct SearchRecord {
    void* handle = nullptr;       // the host's open directory, or null
    unsigned mask = 0;            // search_files or search_all
    unsigned char attribute = 0;  // of the entry last reported: attribute_directory or 0
    SearchFailure failure = SearchFailure::none;  // set when find_first or find_next give null

    SearchRecord() = default;
    ~SearchRecord();  // ends the search if it is still open
    SearchRecord(const SearchRecord&) = delete;
    SearchRecord& operator=(const SearchRecord&) = delete;
};

// Starts listing the directory that the first directory_length bytes of search_path name
// (the current directory when that is none): the text up to the last separator (or drive
// ":") in front of the component searched, which the caller knows, since a byte of a name
// found on the way down may look like a separator or pair with the one behind it.
// search_path is written to while the directory is opened and restored before the call
// returns. Gives the first entry's name, or
// null when the directory cannot be read or has no entry for the mask (record.failure then
// says whether that was a failure of the host). With search_files only entries that are not
// directories are reported, with search_all every entry; symbolic links are followed, and an
// entry that cannot be examined (a dangling or looping link, any entry of a directory that
// may be read but not searched) is left out. The name part of the search path is not looked
// at: every name is reported, for the caller to judge, "." and ".." too. Names are written as
// the host reports them.
const char* find_first(char* search_path, std::size_t directory_length, unsigned mask,
                       SearchRecord& record);

// The next entry of the search, or null when it is exhausted or the listing failed
// (record.failure). A name given earlier stays valid until this call.
const char* find_next(SearchRecord& record);

// Ends the search before its listing is exhausted, releasing the directory.
void end_search(SearchRecord& record);
