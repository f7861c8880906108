// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "convert/converter.hpp"
#include "tests/support/show_bytes.hpp"

void property_failed(const char* what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "\n*** property broken: %s\n", what);
    if (!expected.empty() || !actual.empty()) {
        std::size_t at = 0;
        while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
        std::fprintf(stderr, "    expected (%zu bytes): %s\n", expected.size(),
                     show_bytes(expected.substr(0, 512)).c_str());
        std::fprintf(stderr, "    actual   (%zu bytes): %s\n", actual.size(),
                     show_bytes(actual.substr(0, 512)).c_str());
        std::fprintf(stderr, "    first difference at byte %zu\n", at);
    }
    std::abort();
}

const ConversionTables& tables_for(bool wide_paren, TextEncoding encoding) {
    static std::unique_ptr<ConversionTables> made[2][3];
    auto& tables = made[wide_paren][static_cast<int>(encoding)];
    if (tables == nullptr) {
        tables = std::make_unique<ConversionTables>();
        build_conversion_tables(*tables, {wide_paren, encoding});
    }
    return *tables;
}

void append_output(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

std::vector<std::size_t> take_chunk_sizes(FuzzInput& input, std::uint8_t chunking) {
    std::vector<std::size_t> chunk_sizes;
    for (int i = 0; i < (chunking & 7); ++i) {
        const std::uint8_t chunk = input.take_byte();
        chunk_sizes.push_back(chunk == 0 ? 256 : chunk);
    }
    return chunk_sizes;
}
