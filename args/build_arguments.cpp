#include "args/build_arguments.hpp"

// Placeholder until the argument layer lands: the process's own words, with an empty entry 0
// when the host passed none.
void build_arguments(int& argc, char**& argv) {
    static char empty[] = "";
    static char* no_words[] = {empty, nullptr};
    if (argc <= 0 || argv == nullptr) {
        argc = 1;
        argv = no_words;
    }
}
