// SPDX-License-Identifier: MIT
#include "driver/get_option.hpp"

#include <cstring>

#include "platform/host.hpp"

// The scan position is kept here between calls: option_pos 1 means a word is about to be begun, a
// larger value that the scan is inside a group of options.
int option_index = 1;
int option_pos = 1;
int option_errors = 1;
int option_char = 0;
char* option_arg = nullptr;

namespace {

// Entry 0 (nothing when the vector has none), the text, then the character and a newline.
void diagnose(int argc, char* const* argv, const char* text, int c) {
    if (argc > 0 && argv[0] != nullptr) write_raw(2, argv[0]);
    write_raw(2, text);
    const char tail[2] = {static_cast<char>(c), '\n'};
    write_raw(2, std::string_view(tail, 2));
}

// Moves past the character just examined, to the next word when this one is used up.
void step_past_char(char* const* argv) {
    // With "-np", the step after n leaves option_pos at 2, on p; the step after p meets the
    // terminator and moves to the next word.
    ++option_pos;
    if (argv[option_index][option_pos] == '\0') {
        ++option_index;
        option_pos = 1;
    }
}

}  // namespace

int get_option(int argc, char* const* argv, const char* options) {
    // Words are tested only at their start. A lone "-" ends the scan and stays as an operand,
    // while "--" is skipped first.
    if (option_pos == 1) {
        if (option_index >= argc) return -1;
        const char* word = argv[option_index];
        if (word[0] != '-' || word[1] == '\0') return -1;
        if (std::strcmp(word, "--") == 0) {
            ++option_index;
            return -1;
        }
    }
    const char* word = argv[option_index];
    int c = static_cast<unsigned char>(word[option_pos]);
    option_char = c;
    // A colon in options marks the option before it as taking an argument, so it is never accepted
    // as an option itself.
    const char* declared = c == ':' ? nullptr : std::strchr(options, c);
    if (declared == nullptr) {
        if (option_errors) diagnose(argc, argv, ": illegal option -- ", c);
        step_past_char(argv);
        return '?';
    }
    if (declared[1] == ':') {
        // With "o:" in options, "-ofile" gives "file" and "-o file" takes the next word; either
        // way the whole word is used up.
        if (word[option_pos + 1] != '\0') {
            option_arg = const_cast<char*>(word + option_pos + 1);
            ++option_index;
        } else if (++option_index >= argc) {
            if (option_errors) diagnose(argc, argv, ": option requires an argument -- ", c);
            option_pos = 1;
            return '?';
        } else {
            option_arg = argv[option_index++];
        }
        option_pos = 1;
        return c;
    }
    step_past_char(argv);
    option_arg = nullptr;
    return c;
}
