// SPDX-License-Identifier: MIT
#include "args/build_arguments.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "args/config_file.hpp"
#include "args/split_arguments.hpp"
#include "args/word_syntax.hpp"
#include "base/fatal.hpp"

namespace {

// The first size of the argument text, and the least it grows by.
constexpr std::size_t arg_text_step = 256;

// The vector that the driver scans; it lives for the whole run.
ArgVector argument_vector;

}  // namespace

ByteBuffer assemble_argument_text(const char* config_name, const CommandTail& tail,
                                  TextEncoding encoding) {
    ByteBuffer text(arg_text_step, arg_text_step);
    if (config_name != nullptr) read_config_file(config_name, text);

    // The configuration text holds no carriage return (each one ended a line there), so no
    // byte of the file can cut the command tail off.
    const std::size_t tail_length =
        tail.is_text ? tail.text.size() : command_tail_length(tail.words, encoding);
    text.reserve_exactly(1 + tail_length);
    char* const begin = text.data();
    char* out = begin + text.length();
    *out++ = ' ';
    if (tail.is_text) {
        std::memcpy(out, tail.text.data(), tail_length);
        out += tail_length;
    } else {
        out = write_command_tail(tail.words, out, encoding);
    }
    text.set_length(static_cast<std::size_t>(out - begin));
    return text;
}

void build_arguments(int& argc, char**& argv, TextEncoding encoding) {
    static char no_entry0[] = "";
    char* entry0 = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : no_entry0;

    // Without any program path there is no configuration file: the name would be ".cfg" in
    // whatever directory the user stands in.
    char* config_name = nullptr;
    {
        ByteBuffer path = program_path(argc > 0 && argv != nullptr ? argv[0] : nullptr);
        if (path.length() > 0) config_name = config_file_name(path.c_str(), encoding);
        // Where the host's own path stands as entry 0, it lives as long as the vector.
        if (entry0_is_program_path) entry0 = path.release();
    }

    const CommandTail tail = command_tail(argc, argv);
    if (!tail.is_text) {
        if (const char* word = word_that_cannot_pass(tail.words, encoding))
            fatal_cant(
                "pass", word, 1,
                "ending in a Shift-JIS lead byte; for UTF-8 names set COLFIT_ENCODING=UTF-8");
    }
    ByteBuffer text = assemble_argument_text(config_name, tail, encoding);
    std::free(config_name);

    if (file_names_ignore_case()) lower_ascii(entry0, encoding);
    argument_vector = split_arguments(text.data(), entry0, encoding);

    // The driver counts its words in an int.
    if (argument_vector.count > static_cast<std::size_t>(INT_MAX))
        args_fatal("not enought mem\r\n");
    argc = static_cast<int>(argument_vector.count);
    argv = argument_vector.entries;
}
