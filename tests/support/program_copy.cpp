// SPDX-License-Identifier: MIT
#include "tests/support/program_copy.hpp"

#include <filesystem>

namespace fs = std::filesystem;

// Puts an executable copy of the built binary into a fresh temporary directory and describes runs
// of that copy. The constructor makes the copy, and the methods then work from the path it stored
// in program.
void copy_program(const std::string& path) {
    fs::copy_file(COLFIT_BINARY, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// The directory must exist before the name is formed: dir is declared first, so it is constructed
// first.
ProgramCopy::ProgramCopy(std::string_view name) : program(dir.file(name)) {
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    copy_program(program);
}

void ProgramCopy::configure(std::string_view bytes) const {
    // Skips the directory and its slash: "/tmp/d/colfit" gives "colfit", hence "colfit.cfg".
    const std::string name = program.substr(dir.path.size() + 1);
    dir.write(fs::path(name).replace_extension(".cfg").string(), bytes);
}

RunSetup ProgramCopy::setup(std::vector<std::string> words, std::string input,
                            const char* xargs) const {
    RunSetup run;
    run.program = program;
    run.argv = {program};
    for (auto& word : words) run.argv.push_back(std::move(word));
    run.input = std::move(input);
    // Asks run.input, as input has just been moved from.
    run.close_stdin = run.input.empty();
    run.cwd = dir.path;
    run.env = environment_with_xargs(xargs);
    return run;
}

std::string ProgramCopy::cant_open(const std::string& word) const {
    return shown_entry0(program) + ": can't open `" + word + "'.\n";
}
