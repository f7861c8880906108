#include "convert/narrow_parentheses.hpp"

#include "convert/rule_index.hpp"
#include "driver/messages.hpp"

namespace {

// Gives the row of a full-width parenthesis its one-column replacement, or ends the process.
void narrow(const char* parenthesis, const char* replacement) {
    WidthRule* row = find_rule(static_cast<unsigned char>(parenthesis[0]),
                               static_cast<unsigned char>(parenthesis[1]));
    if (row == nullptr) fatal_cant("search", parenthesis, 1);
    row->replacement = {replacement, 1};
}

}  // namespace

void narrow_parentheses() {
    narrow("\x81\x69", "(");
    narrow("\x81\x6A", ")");
}
