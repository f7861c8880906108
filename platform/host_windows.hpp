// SPDX-License-Identifier: MIT
// What the Windows host adds to the host interface for its own use and its tests: the
// command line's tail and the conversions between wide text and the code pages of the run's
// encodings (932, CP_UTF8).
#pragma once

#include <string>
#include <string_view>

// The command line without the program name, taken off by the Windows rule: a name that
// starts with a quote runs to the next quote, any other to the first blank or tab. The rest
// keeps its leading blank.
std::wstring_view tail_of_command_line(std::wstring_view line);

// Writes wide in code_page to out. Gives 0, or the first character (a code point) that the
// code page cannot hold exactly; out is then not to be used.
char32_t to_code_page(unsigned code_page, std::wstring_view wide, std::string& out);

// Writes the wide form of bytes in code_page to wide; false when they are no text in it.
bool from_code_page(unsigned code_page, std::string_view bytes, std::wstring& wide);
