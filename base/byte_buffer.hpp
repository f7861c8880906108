// SPDX-License-Identifier: MIT
// The one growing byte buffer of the program: a NUL-terminated byte string that grows as text
// is added, with the argument layer's allocate-or-die policy (args_alloc, args_realloc), and is
// released when it goes. The argument text, the two copies of a word, the walker's path and
// the program path are all held in one.
#pragma once

#include <cstddef>
#include <string_view>

class ByteBuffer {
  public:
    // An empty text with first_size bytes allocated (the terminator's included); it grows by
    // at least step bytes, and at least by its own size, so text of any length is gathered in
    // linear time while the first steps stay those the caller asks for.
    ByteBuffer(std::size_t first_size, std::size_t step);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return bytes_; }
    const char* c_str() const { return bytes_; }
    std::size_t length() const { return length_; }      // bytes in front of the terminator
    std::size_t capacity() const { return capacity_; }  // bytes allocated
    std::string_view view() const { return {bytes_, length_}; }

    // Makes room for more bytes behind the text plus the terminator.
    void reserve(std::size_t more);

    // The same, growing to exactly the room asked for when it lacks it: for the last addition,
    // where growing ahead would only waste memory.
    void reserve_exactly(std::size_t more);

    // Sets the length after bytes were written behind data() into reserved room, and writes
    // the terminator.
    void set_length(std::size_t length) {
        length_ = length;
        bytes_[length_] = '\0';
    }

    void append(std::string_view text);
    void push(char c) {
        reserve(1);
        bytes_[length_++] = c;
        bytes_[length_] = '\0';
    }

    // Hands the bytes to the caller, who frees them with free; the buffer is empty afterwards
    // and allocates again when used.
    char* release();

  private:
    void grow_to(std::size_t size);

    char* bytes_;
    std::size_t length_ = 0;
    std::size_t capacity_;
    std::size_t step_;
};
