// SPDX-License-Identifier: MIT
#include "tests/utf8_support.hpp"

#include <iconv.h>

#include <algorithm>
#include <span>
#include <vector>

#include "convert/utf8_converter.hpp"
#include "convert/utf8_rules.hpp"
#include "driver/options.hpp"

namespace {

void append_to_string(void* context, const unsigned char* bytes, std::size_t count) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

std::optional<std::string> iconv_all(const char* to, const char* from, std::string_view text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(text.size() * 4 + 16, '\0');
    char* in_p = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_p = out.data();
    std::size_t out_left = out.size();
    std::size_t result = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    if (result != static_cast<std::size_t>(-1))
        result = iconv(cd, nullptr, nullptr, &out_p, &out_left);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(out_p - out.data()));
    return out;
}

}  // namespace

UseUtf8Flags::UseUtf8Flags(const ConvertFlags& flags) : flags_(flags) {
    build_utf8_rules();
}

std::string utf8_convert_in_memory(std::string_view input, const FeedPlan& plan) {
    std::string output;
    std::vector<unsigned char> block(plan.output_block + converter_output_slack);
    Utf8Converter converter;
    utf8_converter_start(converter, block, {append_to_string, &output}, opt_align != 0,
                         opt_punct_align != 0);
    converter.use_block_scan = plan.block_scan;

    auto bytes = std::span(reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::size_t next_size = 0;
    while (!bytes.empty()) {
        std::size_t size = bytes.size();
        if (!plan.chunk_sizes.empty())
            size = std::min(size, plan.chunk_sizes[next_size++ % plan.chunk_sizes.size()]);
        // Each chunk in a buffer of its own, so that reading past it is caught.
        std::vector<unsigned char> chunk(bytes.begin(), bytes.begin() + static_cast<long>(size));
        utf8_converter_feed(converter, chunk);
        if (plan.flush_each_chunk) utf8_converter_flush(converter);
        bytes = bytes.subspan(size);
    }
    utf8_converter_finish(converter);
    return output;
}

std::optional<std::string> cp932_to_utf8_iconv(std::string_view cp932) {
    return iconv_all("UTF-8", "CP932", cp932);
}

std::optional<std::string> utf8_to_cp932_iconv(std::string_view utf8) {
    return iconv_all("CP932", "UTF-8", utf8);
}
