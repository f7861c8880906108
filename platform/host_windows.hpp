// SPDX-License-Identifier: MIT
// What the Windows host adds to the host interface for its own use and its tests: the
// command line's tail and the conversions between wide text and code page 932.
#pragma once

#include <string>
#include <string_view>

// The command line without the program name, taken off by the Windows rule: a name that
// starts with a quote runs to the next quote, any other to the first blank or tab. The rest
// keeps its leading blank.
std::wstring_view tail_of_command_line(std::wstring_view line);

// Writes wide in code page 932 to out. Gives 0, or the first character (a code point) that
// 932 cannot hold exactly; out is then not to be used.
char32_t to_code_page_932(std::wstring_view wide, std::string& out);

// Writes the wide form of 932 bytes to wide; false when the bytes are not 932 text.
bool from_code_page_932(std::string_view bytes, std::wstring& wide);
