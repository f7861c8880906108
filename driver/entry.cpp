// SPDX-License-Identifier: MIT
#include "driver/entry.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "args/build_arguments.hpp"
#include "base/fatal.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/convert_stream.hpp"
#include "driver/encoding.hpp"
#include "driver/get_option.hpp"
#include "platform/host.hpp"

int opt_align = 1;
int opt_punct_align = 0;
int opt_wide_paren = 1;

void print_usage() {
    std::fprintf(stderr, "usage: %s [-/V12fhnp] file...\n", builtin_name);
}

namespace {

constexpr std::size_t stream_buffer_size = 16384;
char input_buffer[stream_buffer_size];  // lent to each input that is not a terminal
// Lent to standard output unless it is a terminal: the output of many small inputs goes out
// in a few writes of this size.
unsigned char output_buffer[65536];

// The storage of the run's conversion tables, built once the options are known and only read
// from then on: static, so that no memory can run out for them once the program has started.
ConversionTables conversion_tables;

void apply_option(int c) {
    switch (c) {
        case '/':
            opt_wide_paren = 1;
            opt_align = 1;
            opt_punct_align = 0;
            break;
        case 'V':
            std::fprintf(stderr, "%s %s\n", builtin_name, version_text);
            break;
        case '1':
            opt_wide_paren = 0;
            break;
        case '2':
            opt_wide_paren = 1;
            break;
        case 'f':
            opt_align = 1;
            opt_punct_align = 0;
            break;
        case 'n':
            opt_align = 0;
            break;
        case 'p':
            opt_align = 1;
            opt_punct_align = 1;
            break;
        default:  // -h, or '?' after the scanner's own diagnostic
            print_usage();
            std::exit(1);
    }
}

// A write to standard output that did not reach the host.
[[noreturn]] void output_lost() {
    fatal_cant("write", "standard output", 1);
}

// Hands what standard output has gathered to the host; a failure there is a lost write.
void flush_output() {
    if (!hand_over_output()) output_lost();
}

// Ends the run with "can't <verb> `<name>'" once the output of the inputs before has been
// handed over in full.
[[noreturn]] void fail_on(const char* verb, const char* name, const char* reason = nullptr) {
    flush_output();
    fatal_cant(verb, name, 1, reason);
}

// Converts one input onto standard output; name is the operand as given ("-" for stdin).
// (The Windows host reads through the streams, so it uses the input buffer lent here; on
// POSIX hosts the converter reads the descriptors themselves and it stays unused there.)
void convert_input(const InputFile& input, const char* name, const OutputFile& output,
                   const ConversionTables& tables, const ConvertSettings& settings) {
    // An input that is the output file itself would read back what is written and grow it
    // until the disk is full; the file is left as it is. What was gathered for it goes in
    // first: those bytes are the file's too.
    if (input.is_output) {
        flush_output();
        if (reads_back_output(input.stream)) fail_on("convert", name, "into itself");
    }
    // Standard input keeps the buffer it was lent first: a stream's buffer may only be set
    // before the stream is used.
    static bool stdin_buffered = false;
    if (!input.is_terminal && (input.stream != stdin || !stdin_buffered)) {
        std::setvbuf(input.stream, input_buffer, _IOFBF, stream_buffer_size);
        if (input.stream == stdin) stdin_buffered = true;
    }
    // Output waits for more only while the inputs are files: reading a terminal, a pipe or a
    // device may wait for another process, which should have the output before it first.
    if (!input.is_file) flush_output();
    const bool by_line = output.is_terminal || input.is_terminal;
    switch (convert_stream(input.stream, by_line, tables, settings)) {
        case ConvertResult::done:
            break;
        case ConvertResult::write_error:
            output_lost();
        case ConvertResult::read_error:
            fail_on("read", name);
    }
}

// Converts standard input, the first time it is named: standard input that has reached its
// end once stays at its end, so a later "-" adds nothing, also where the host would read on
// (a terminal after its end-of-file key).
void convert_standard_input(const OutputFile& output, const ConversionTables& tables,
                            const ConvertSettings& settings) {
    static bool stdin_ended = false;
    if (stdin_ended) return;
    convert_input(examine_standard_input(output), "-", output, tables, settings);
    stdin_ended = true;
}

}  // namespace

int colfit_main(int argc, char** argv) {
    prepare_standard_streams();
    const char* encoding_value = std::getenv(encoding_variable);
    const std::optional<TextEncoding> encoding = encoding_named(encoding_value);
    use_text_encoding(encoding.value_or(TextEncoding::shift_jis));
    build_arguments(argc, argv, encoding.value_or(TextEncoding::shift_jis));
    program_name = argv[0][0] != '\0' ? argv[0] : builtin_name;
    if (!encoding) {
        // No silent fallback: text read in the wrong encoding is mangled without a word.
        std::string setting = std::string(encoding_variable) + "=" + encoding_value;
        fatal_cant("use", setting.c_str(), 1, encodings_accepted().c_str());
    }

    for (int c; (c = get_option(argc, argv, option_string)) != -1;) apply_option(c);

    build_conversion_tables(conversion_tables, {opt_wide_paren != 0, *encoding});
    const ConversionTables& tables = conversion_tables;
    const ConvertSettings settings{opt_align != 0, opt_punct_align != 0};

    const OutputFile output = examine_output();
    if (!output.is_terminal) gather_output(output_buffer);
    if (option_index >= argc) {
        convert_standard_input(output, tables, settings);
    } else {
        for (int i = option_index; i < argc; ++i) {
            const char* word = argv[i];
            if (std::strcmp(word, "-") == 0) {
                convert_standard_input(output, tables, settings);
                continue;
            }
            const InputFile input = open_input(word, output);
            // A directory cannot be opened as a file.
            if (input.stream == nullptr) fail_on("open", word);
            convert_input(input, word, output, tables, settings);
            std::fclose(input.stream);
        }
    }

    // Closing catches the errors that only the close itself reveals (a file system that
    // writes on close); every write before it has been checked.
    if (!close_output()) output_lost();
    return 0;
}
