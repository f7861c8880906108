#include "args/build_arguments.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "args/args_memory.hpp"
#include "args/config_file.hpp"
#include "args/config_name.hpp"
#include "args/split_arguments.hpp"
#include "platform/command_tail.hpp"
#include "platform/program_path.hpp"

namespace {

// The vector that the driver scans; it lives for the whole run.
ArgVector argument_vector;

}  // namespace

ArgText assemble_argument_text(const char* config_name, std::span<char* const> tail_words) {
    ArgText text = make_arg_text();
    if (config_name != nullptr) read_config_file(config_name, text);

    // On DOS a carriage return ends the argument text; of the two sources only the
    // configuration text can hold one as a line end, since the command tail's are bytes of
    // the words the host passed.
    if (auto* cr = static_cast<char*>(std::memchr(text.bytes, '\r', text.fill))) {
        *cr = '\0';
        text.fill = static_cast<std::size_t>(cr - text.bytes);
        return text;
    }

    std::size_t tail_length = command_tail_length(tail_words);
    reserve_arg_text_exactly(text, 1 + tail_length);
    text.bytes[text.fill++] = ' ';
    text.fill = static_cast<std::size_t>(write_command_tail(tail_words, text.bytes + text.fill) -
                                         text.bytes);
    text.bytes[text.fill] = '\0';
    return text;
}

void build_arguments(int& argc, char**& argv) {
    static char no_entry0[] = "";
    char* entry0 = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : no_entry0;
    std::span<char* const> tail_words;
    if (argc > 1) tail_words = std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1));

    // Without any program path there is no configuration file: the name would be ".cfg" in
    // whatever directory the user stands in.
    char* path = program_path(argc > 0 && argv != nullptr ? argv[0] : nullptr);
    char* config_name = path[0] != '\0' ? config_file_name(path) : nullptr;
    std::free(path);

    ArgText text = assemble_argument_text(config_name, tail_words);
    std::free(config_name);

    argument_vector = split_arguments(text.bytes, entry0);
    release_arg_text(text);

    // The driver counts its words in an int.
    if (argument_vector.count > static_cast<std::size_t>(INT_MAX))
        args_fatal("not enought mem\r\n");
    argc = static_cast<int>(argument_vector.count);
    argv = argument_vector.entries;
}
