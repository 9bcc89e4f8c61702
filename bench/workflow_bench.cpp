// The encoding side's per-frame and per-load costs: the counter line under a long message (drawn
// every frame) and the reduced preview of an image larger than the GPU takes.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "app/encode_workflow.hpp"
#include "files/resample.hpp"
#include "text/text_decode.hpp"

namespace {

// Polish prose mixes one- and two-byte characters.
std::string polish_text(std::size_t bytes) {
    const std::string pattern = "Zażółć gęślą jaźń, pchnąć w tę łódź jeża lub ośm skrzyń fig. ";
    std::string s;
    while (s.size() < bytes) {
        s += pattern;
    }
    return s;
}

void BM_CounterLine_1_5MB(benchmark::State& bench) {
    const std::string message = polish_text(1500000);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(app::counter_line(message));
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * message.size()));
}
BENCHMARK(BM_CounterLine_1_5MB)->Unit(benchmark::kMicrosecond);

// The byte-at-a-time walk the counter replaces, as the floor to compare with.
void BM_BytewiseCount_1_5MB(benchmark::State& bench) {
    const std::string message = polish_text(1500000);
    for (auto _ : bench) {
        std::uint64_t n = 0;
        for (const char c : message) {
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(n);
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * message.size()));
}
BENCHMARK(BM_BytewiseCount_1_5MB)->Unit(benchmark::kMicrosecond);

// A 24-megapixel photo on a GPU that takes 4096 at most; its preview is reduced once per load.
void BM_ReducePreview_24MP(benchmark::State& bench) {
    stego_codec::PixelBuffer photo;
    photo.width = 6000;
    photo.height = 4000;
    photo.data.resize(std::size_t{photo.width} * photo.height * 4);
    std::mt19937 gen(1);
    for (std::size_t i = 0; i < photo.data.size(); i += 4096) {
        photo.data[i] = static_cast<std::uint8_t>(gen());
    }
    const files::Size fit = files::fit_within(photo.width, photo.height, 4096);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(files::reduce_area_average(photo, fit.width, fit.height));
    }
}
BENCHMARK(BM_ReducePreview_24MP)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
