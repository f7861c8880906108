// SPDX-License-Identifier: MIT
#include "tests/support/encoding_run.hpp"

#include <unistd.h>

#include <string_view>
#include <utility>

std::vector<std::string> environment_with_encoding(const char* value) {
    std::vector<std::string> env;
    // The 16 is the length of "COLFIT_ENCODING=", equals sign included, so a longer variable name
    // with the same start is kept; an entry shorter than 16 characters simply compares unequal.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 16) != "COLFIT_ENCODING=") env.emplace_back(*e);
    if (value != nullptr) env.push_back(std::string("COLFIT_ENCODING=") + value);
    return env;
}

RunResult run_in(const char* encoding, std::vector<std::string> words, std::string input,
                 std::string cwd) {
    RunSetup setup;
    setup.cwd = std::move(cwd);
    setup.argv = {COLFIT_BINARY};
    setup.argv.insert(setup.argv.end(), words.begin(), words.end());
    setup.env = environment_with_encoding(encoding);
    setup.input = std::move(input);
    return run_program(setup);
}

NamedFiles::NamedFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::size_t slash = name.rfind('/');
        // The directory has to exist before the write below; for "d/e.txt" this makes "d", and a
        // name without a slash needs none.
        if (slash != std::string::npos) dir.mkdir(name.substr(0, slash));
        dir.write(name, show_bytes(name) + "\n");
    }
}

std::string lines(const std::vector<std::string>& names) {
    std::string text;
    // Must build the same text per name as the NamedFiles constructor writes; a name listed twice
    // appears twice.
    for (const std::string& name : names) text += show_bytes(name) + "\n";
    return text;
}
