// SPDX-License-Identifier: MIT
#include "base/byte_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/fatal.hpp"

// Keeps a terminated text in a malloc block that doubles as it fills. An addition reserves room,
// terminator included, before it writes, and the block may move then. A released or moved-from
// buffer has a null block and capacity 0, so its next reserve allocates afresh.
ByteBuffer::ByteBuffer(std::size_t first_size, std::size_t step)
    : bytes_(static_cast<char*>(args_alloc(std::max<std::size_t>(first_size, 1)))),
      capacity_(std::max<std::size_t>(first_size, 1)),
      step_(std::max<std::size_t>(step, 1)) {
    bytes_[0] = '\0';
}

ByteBuffer::~ByteBuffer() {
    std::free(bytes_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      step_(other.step_) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    // Without this test a self-move would free the text it is about to take.
    if (this != &other) {
        std::free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        step_ = other.step_;
    }
    return *this;
}

void ByteBuffer::grow_to(std::size_t size) {
    bytes_ = static_cast<char*>(args_realloc(bytes_, size));
    // Must run before capacity_ changes: a block grown from null holds unset bytes.
    if (capacity_ == 0) bytes_[0] = '\0';  // released before: empty again
    capacity_ = size;
}

void ByteBuffer::reserve(std::size_t more) {
    const std::size_t needed = length_ + more + 1;
    if (needed <= capacity_) return;
    // With capacity 256 and step 128, one byte too many gives 512, while a need of 700 gives 700.
    grow_to(std::max(needed, capacity_ + std::max(step_, capacity_)));
}

void ByteBuffer::reserve_exactly(std::size_t more) {
    const std::size_t needed = length_ + more + 1;
    if (needed <= capacity_) return;
    grow_to(needed);
}

void ByteBuffer::append(std::string_view text) {
    // text must not point into this buffer, as growing may free those bytes before the copy.
    reserve(text.size());
    std::memcpy(bytes_ + length_, text.data(), text.size());
    set_length(length_ + text.size());
}

char* ByteBuffer::release() {
    length_ = 0;
    capacity_ = 0;
    return std::exchange(bytes_, nullptr);
}
