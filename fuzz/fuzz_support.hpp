// SPDX-License-Identifier: MIT
// What the fuzz targets share: reporting a broken property, reading the fuzzer's bytes as a
// small header of choices followed by the payload, and the converter targets' setup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes as text for a report: printable ASCII as it stands, everything else as \xNN.
std::string shown(std::string_view bytes);

// Writes what broke, with both sides shown, and aborts, so that libFuzzer keeps the input.
[[noreturn]] void property_failed(const char* what, std::string_view expected,
                                  std::string_view actual);

// Aborts with the message when the property does not hold.
inline void require(bool holds, const char* what) {
    if (!holds) property_failed(what, "", "");
}

// The fuzzer's input taken from the front: choices first, what is left is the payload.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    // The next byte, or 0 once the input is used up.
    std::uint8_t take_byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view rest() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Sets the parenthesis rows as the driver does and prepares the converters' tables for them;
// they are derived again only when the rows change.
void use_parentheses(bool wide_paren);

// A converter sink that appends to the std::string at context.
void append_output(void* context, const unsigned char* bytes, std::size_t count);

// The output block sizes the converter targets choose among.
inline constexpr std::size_t output_blocks[8] = {1, 2, 3, 17, 64, 1000, 4096, 65536};
