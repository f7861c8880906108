// SPDX-License-Identifier: MIT
#include "driver/entry.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "args/build_arguments.hpp"
#include "base/fatal.hpp"
#include "convert/convert_stream.hpp"
#include "convert/rule_index.hpp"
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
char input_buffer[stream_buffer_size];   // lent to each input that is not a terminal
char output_buffer[stream_buffer_size];  // lent to standard output when it is not a terminal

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

// Hands what standard output holds to the host; a failure there is a lost write.
void flush_output() {
    if (std::fflush(stdout) != 0) output_lost();
}

// Opens an operand for reading; a directory cannot be opened as a file.
std::FILE* open_operand(const char* word) {
    std::FILE* input = open_input(word);
    if (input == nullptr) fatal_cant("open", word, 1);
    return input;
}

// Converts one input onto standard output; name is the operand as given ("-" for stdin).
// (The Windows host reads and writes through the streams, so it uses the buffers lent here;
// on POSIX hosts the converter reads and writes the descriptors themselves and they stay
// unused there.)
void convert_input(std::FILE* input, const char* name, const ConvertSettings& settings) {
    // Standard input that has reached its end once stays at its end: a later "-" adds
    // nothing, also where the host would read on (a terminal after its end-of-file key).
    static bool stdin_ended = false;
    if (input == stdin && stdin_ended) return;
    // An input that is the output file itself would read back what is written and grow it
    // until the disk is full; the file is left as it is.
    if (reads_back_output(input)) fatal_cant("convert", name, 1, "into itself");
    // Standard input keeps the buffer it was lent first: a stream's buffer may only be set
    // before the stream is used.
    static bool stdin_buffered = false;
    if (!is_terminal(fileno(input)) && (input != stdin || !stdin_buffered)) {
        std::setvbuf(input, input_buffer, _IOFBF, stream_buffer_size);
        if (input == stdin) stdin_buffered = true;
    }
    // Lending standard output its buffer again writes out what the earlier inputs left in it.
    flush_output();
    if (!is_terminal(fileno(stdout))) {
        std::setvbuf(stdout, output_buffer, _IOFBF, stream_buffer_size);
    }
    switch (convert_stream(input, settings)) {
        case ConvertResult::done:
            break;
        case ConvertResult::write_error:
            output_lost();
        case ConvertResult::read_error:
            flush_output();
            fatal_cant("read", name, 1);
    }
    if (input == stdin) stdin_ended = true;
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

    build_rule_index();
    if (opt_wide_paren == 0) narrow_parentheses();
    const ConvertSettings settings{opt_align != 0, opt_punct_align != 0, opt_wide_paren != 0,
                                   *encoding};
    prepare_conversion(settings.wide_paren);

    if (option_index >= argc) {
        convert_input(stdin, "-", settings);
    } else {
        for (int i = option_index; i < argc; ++i) {
            const char* word = argv[i];
            if (std::strcmp(word, "-") == 0) {
                convert_input(stdin, word, settings);
                continue;
            }
            std::FILE* input = open_operand(word);
            convert_input(input, word, settings);
            std::fclose(input);
        }
    }

    // Closing catches the errors that only the close itself reveals (a file system that
    // writes on close); every write before it has been checked.
    if (!close_output()) output_lost();
    return 0;
}
