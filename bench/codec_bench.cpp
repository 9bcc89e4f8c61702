// Codec speed: key derivation against the SHA-256 compression floor, and the carrier's
// throughput over a 12-megapixel opaque cover.
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "crypto/crypto.hpp"
#include "stego_codec/stego_codec.hpp"
#include "support/library_pbkdf2.hpp"

namespace {

using namespace stego_codec;
namespace crypto = crypto;

constexpr std::uint32_t WIDTH = 4000;
constexpr std::uint32_t HEIGHT = 3000;

const PixelBuffer& cover_12mp() {
    static const PixelBuffer cover = [] {
        PixelBuffer p{WIDTH, HEIGHT, PixelBytes(std::size_t{4} * WIDTH * HEIGHT)};
        std::mt19937 rng(1);
        for (std::size_t i = 0; i < p.data.size(); i += 4) {
            const auto v = rng();
            p.data[i] = static_cast<std::uint8_t>(v);
            p.data[i + 1] = static_cast<std::uint8_t>(v >> 8);
            p.data[i + 2] = static_cast<std::uint8_t>(v >> 16);
            p.data[i + 3] = 255;
        }
        return p;
    }();
    return cover;
}

Bytes full_packet(const PixelBuffer& cover) {
    Bytes packet(capacity_bytes(cover));
    std::mt19937 rng(2);
    for (auto& b : packet) {
        b = static_cast<std::uint8_t>(rng());
    }
    return packet;
}

void floor_compressions(std::uint64_t count) {
    std::array<std::uint32_t, 8> state{1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, 64> block{};
    crypto::sha256_compress_chain(state, block, count);
    benchmark::DoNotOptimize(state);
}

void BM_Sha256Floor_1200000(benchmark::State& state) {
    for (auto _ : state) {
        floor_compressions(2ULL * PBKDF2_ITERATIONS);
    }
}
BENCHMARK(BM_Sha256Floor_1200000)->Unit(benchmark::kMillisecond);

void BM_DeriveKey_600000(benchmark::State& state) {
    const std::array<std::uint8_t, SALT_LEN> salt{1, 2, 3};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            derive_key("correct horse battery staple", salt, PBKDF2_ITERATIONS));
    }
}
BENCHMARK(BM_DeriveKey_600000)->Unit(benchmark::kMillisecond);

void BM_GenericPbkdf2_600000(benchmark::State& state) {
    const std::array<std::uint8_t, SALT_LEN> salt{1, 2, 3};
    for (auto _ : state) {
        benchmark::DoNotOptimize(test_support::library_pbkdf2_hmac_sha256(
            "correct horse battery staple", salt, PBKDF2_ITERATIONS));
    }
}
BENCHMARK(BM_GenericPbkdf2_600000)->Unit(benchmark::kMillisecond);

// Floor and derivation interleaved in each iteration, so machine noise hits both alike. The
// ratio is of processor time: on a shared machine wall time also counts turns lost to others.
void BM_DeriveKeyOverFloor(benchmark::State& state) {
    const std::array<std::uint8_t, SALT_LEN> salt{1, 2, 3};
    std::clock_t floor_t = 0;
    std::clock_t derive_t = 0;
    for (auto _ : state) {
        const std::clock_t t0 = std::clock();
        floor_compressions(2ULL * PBKDF2_ITERATIONS);
        const std::clock_t t1 = std::clock();
        benchmark::DoNotOptimize(
            derive_key("correct horse battery staple", salt, PBKDF2_ITERATIONS));
        const std::clock_t t2 = std::clock();
        floor_t += t1 - t0;
        derive_t += t2 - t1;
    }
    state.counters["ratio"] = static_cast<double>(derive_t) / static_cast<double>(floor_t);
}
BENCHMARK(BM_DeriveKeyOverFloor)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EmbedFull_12MP(benchmark::State& state) {
    const PixelBuffer& cover = cover_12mp();
    const Bytes packet = full_packet(cover);
    for (auto _ : state) {
        auto out = embed_packet(cover, packet);
        benchmark::DoNotOptimize(out.value().data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cover.data.size()));
}
BENCHMARK(BM_EmbedFull_12MP)->Unit(benchmark::kMillisecond);

void BM_ReadFull_12MP(benchmark::State& state) {
    const PixelBuffer& cover = cover_12mp();
    const std::uint64_t cap = capacity_bytes(cover);
    for (auto _ : state) {
        auto bytes = read_lsb_bytes(cover, cap);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cover.data.size()));
}
BENCHMARK(BM_ReadFull_12MP)->Unit(benchmark::kMillisecond);

void BM_Capacity_12MP(benchmark::State& state) {
    const PixelBuffer& cover = cover_12mp();
    for (auto _ : state) {
        benchmark::DoNotOptimize(capacity_bytes(cover));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cover.data.size()));
}
BENCHMARK(BM_Capacity_12MP)->Unit(benchmark::kMillisecond);

// The bit-by-bit loop as the format defines it: the baseline the fast paths are measured against.
void BM_EmbedBitLoop_12MP(benchmark::State& state) {
    const PixelBuffer& cover = cover_12mp();
    const Bytes packet = full_packet(cover);
    for (auto _ : state) {
        PixelBuffer out = cover;
        std::uint64_t k = 0;
        const std::uint64_t total = 8 * packet.size();
        for (std::uint64_t i = 0; i < out.pixel_count() && k < total; ++i) {
            std::uint8_t* px = &out.data[4 * i];
            if (px[3] != 255) {
                continue;
            }
            for (int ch = 2; ch >= 0 && k < total; --ch, ++k) {
                px[ch] = static_cast<std::uint8_t>((px[ch] & 0xFE) |
                                                   ((packet[k / 8] >> (7 - k % 8)) & 1));
            }
        }
        benchmark::DoNotOptimize(out.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cover.data.size()));
}
BENCHMARK(BM_EmbedBitLoop_12MP)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
