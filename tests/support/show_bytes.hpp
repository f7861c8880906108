// SPDX-License-Identifier: MIT
// The printable rendering of bytes for failure messages, shared by the tests and the fuzz
// targets.
#pragma once

#include <string>
#include <string_view>

// A printable rendering of bytes for failure messages: ASCII as is, others as \xNN.
std::string show_bytes(std::string_view bytes);
