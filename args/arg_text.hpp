// The argument text: one growable, NUL-terminated byte buffer into which the configuration
// text is read and the command tail joined, before the splitter cuts it into words.
#pragma once

#include <cstddef>

struct ArgText {
    char* bytes;       // NUL-terminated; allocated with args_alloc
    std::size_t size;  // bytes allocated
    std::size_t fill;  // bytes of text in front of the terminator
};

// The first size, and the least the size grows by.
inline constexpr std::size_t arg_text_step = 256;

// An empty text with arg_text_step bytes allocated.
ArgText make_arg_text();

// Makes room for at least more bytes of text behind fill plus the terminator. The size grows
// at least geometrically, so that text of any length is gathered in linear time.
void reserve_arg_text(ArgText& text, std::size_t more);

// Makes room for exactly more bytes behind fill plus the terminator when the buffer lacks it:
// for the last addition, where growing ahead would only waste memory.
void reserve_arg_text_exactly(ArgText& text, std::size_t more);

// Appends bytes[0, length) and keeps the text terminated.
void append_arg_text(ArgText& text, const char* bytes, std::size_t length);

// Releases the buffer.
void release_arg_text(ArgText& text);
