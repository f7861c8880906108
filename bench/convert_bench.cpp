// SPDX-License-Identifier: MIT
// The converter alone, in process: a slice of each corpus converted from memory in the stream's
// 64 KB feeds, with the output thrown away, on each path the processor has and with each option
// set; and a copy of the same slice in the same feeds, as its floor. With no reading, writing or
// start-up, and the slice held in the cache, the converter's own changes show here, where whole
// runs of the program bury them in the load of a shared machine.
//
// Usage: colfit_convert_bench [--benchmark_...] [ENCODING:]NAME=FILE...
//        Each benchmark is named copy/NAME or PATH/NAME/OPTIONS. ENCODING is sjis (the default),
//        utf8 or eucjp: the mode FILE is converted in. The slice is the first 8 MB of each file;
//        COLFIT_BENCH_SLICE_MB sets its size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "convert/block_convert.hpp"
#include "convert/conversion_tables.hpp"
#include "convert/converter.hpp"

namespace {

// The size of the stream's reads and output blocks.
constexpr std::size_t feed_size = 65536;

alignas(64) unsigned char output_block[feed_size + converter_output_slack];

void discard(void*, const unsigned char*, std::size_t) {}

struct OptionSet {
    const char* name;
    ConvertSettings settings;
    bool wide_paren;
};

// The option sets of the benchmark tables: none, -n, -p and -1.
const OptionSet option_sets[] = {
    {"default", {}, true},
    {"-n", {.align = false}, true},
    {"-p", {.punct_align = true}, true},
    {"-1", {}, false},
};

// The slices are passed by address: Google Benchmark keeps a copy of each argument.
void convert_slice(benchmark::State& state, const std::vector<unsigned char>* bytes,
                   const ConversionTables* tables, ConvertSettings settings, SimdPath path) {
    const std::vector<unsigned char>& slice = *bytes;
    for (auto _ : state) {
        Converter converter;
        converter_start(converter, *tables, settings, output_block, {discard, nullptr});
        converter_use_simd(converter, path);
        for (std::size_t at = 0; at < slice.size(); at += feed_size) {
            const std::size_t count = std::min(feed_size, slice.size() - at);
            converter_feed(converter, std::span(slice).subspan(at, count));
        }
        converter_finish(converter);
        benchmark::DoNotOptimize(output_block[0]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slice.size()));
}

void copy_slice(benchmark::State& state, const std::vector<unsigned char>* bytes) {
    const std::vector<unsigned char>& slice = *bytes;
    for (auto _ : state) {
        for (std::size_t at = 0; at < slice.size(); at += feed_size) {
            const std::size_t count = std::min(feed_size, slice.size() - at);
            std::memcpy(output_block, slice.data() + at, count);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * slice.size()));
}

// The first bytes of file, at most limit of them; empty when it cannot be read.
std::vector<unsigned char> read_slice(const char* file, std::size_t limit) {
    std::vector<unsigned char> bytes(limit);
    std::FILE* stream = std::fopen(file, "rb");
    if (stream == nullptr) return {};
    bytes.resize(std::fread(bytes.data(), 1, limit, stream));
    std::fclose(stream);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* slice_mb = std::getenv("COLFIT_BENCH_SLICE_MB");
    const std::size_t limit = (slice_mb != nullptr ? std::strtoul(slice_mb, nullptr, 10) : 8) << 20;

    // By the encoding and the parentheses form.
    constexpr TextEncoding encodings[] = {TextEncoding::shift_jis, TextEncoding::utf8,
                                          TextEncoding::euc_jp};
    std::unique_ptr<ConversionTables> tables[3][2];
    for (TextEncoding encoding : encodings) {
        for (bool wide_paren : {false, true}) {
            auto& made = tables[static_cast<int>(encoding)][wide_paren];
            made = std::make_unique<ConversionTables>();
            build_conversion_tables(*made, {wide_paren, encoding});
        }
    }

    std::vector<SimdPath> paths;
    for (SimdPath path : all_simd_paths)
        if (usable_simd_path(path) == path) paths.push_back(path);

    // The slices live until the benchmarks have run, and stay where they are.
    std::vector<std::vector<unsigned char>> slices;
    slices.reserve(static_cast<std::size_t>(argc));
    for (int n = 1; n < argc; ++n) {
        const char* named = argv[n];
        TextEncoding encoding = TextEncoding::shift_jis;
        for (auto [prefix, chosen] :
             {std::pair{"sjis:", TextEncoding::shift_jis}, std::pair{"utf8:", TextEncoding::utf8},
              std::pair{"eucjp:", TextEncoding::euc_jp}}) {
            if (std::strncmp(named, prefix, std::strlen(prefix)) == 0) {
                encoding = chosen;
                named += std::strlen(prefix);
            }
        }
        const char* equals = std::strchr(named, '=');
        if (equals == nullptr || equals == named) {
            std::fprintf(stderr, "colfit_convert_bench: expected [ENCODING:]NAME=FILE, not '%s'\n",
                         argv[n]);
            return 2;
        }
        const std::string name(named, static_cast<std::size_t>(equals - named));
        slices.push_back(read_slice(equals + 1, limit));
        const std::vector<unsigned char>& slice = slices.back();
        if (slice.empty()) {
            std::fprintf(stderr, "colfit_convert_bench: cannot read '%s'\n", equals + 1);
            return 1;
        }
        benchmark::RegisterBenchmark(("copy/" + name).c_str(), copy_slice, &slice)
            ->Unit(benchmark::kMillisecond);
        for (SimdPath path : paths)
            for (const OptionSet& options : option_sets)
                benchmark::RegisterBenchmark(
                    (std::string(simd_path_name(path)) + "/" + name + "/" + options.name).c_str(),
                    convert_slice, &slice,
                    tables[static_cast<int>(encoding)][options.wide_paren].get(), options.settings,
                    path)
                    ->Unit(benchmark::kMillisecond);
    }
    if (slices.empty()) {
        std::fprintf(stderr,
                     "usage: colfit_convert_bench [--benchmark_...] [ENCODING:]NAME=FILE...\n");
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
