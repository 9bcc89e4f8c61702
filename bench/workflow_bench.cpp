// The encoding side's costs: the counter line under a long message, the reduced preview of an
// image larger than the GPU takes, and for a 12-megapixel JPEG cover the load (dialog answer to
// preview) and the hide (click to "Gotowe") with and without a password, with the process's
// peak memory after them.
#include <stdlib.h>
#include <sys/resource.h>
#include <turbojpeg.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <random>
#include <string>

#include "app/encode_workflow.hpp"
#include "bench_support.hpp"
#include "files/resample.hpp"
#include "photo.hpp"
#include "text/text_decode.hpp"

namespace {

void BM_CounterLine_1_5MB(benchmark::State& bench) {
    const std::string message = bench::polish_text(1500000);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(app::counter_line(message));
    }
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * message.size()));
}
BENCHMARK(BM_CounterLine_1_5MB)->Unit(benchmark::kMicrosecond);

// The byte-at-a-time walk the counter replaces, as the floor to compare with.
void BM_BytewiseCount_1_5MB(benchmark::State& bench) {
    const std::string message = bench::polish_text(1500000);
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
    base::PixelBuffer photo;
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

namespace fs = std::filesystem;

// The cover, written once per run as a camera would: 4:2:0, quality 90.
struct JpegCover {
    fs::path dir;
    fs::path path;
    JpegCover() {
        std::string templ = (fs::temp_directory_path() / "lq_hide_bench_XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        dir = templ;
        path = dir / "zdjecie.jpg";
        const auto photo = bench::make_photo(4000, 3000);
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tj == nullptr || tjCompress2(tj, photo.data.data(), 4000, 0, 3000, TJPF_RGBA, &jpeg,
                                         &size, TJSAMP_420, 90, 0) != 0) {
            std::abort();
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
        tjFree(jpeg);
        tjDestroy(tj);
    }
    ~JpegCover() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    JpegCover(const JpegCover&) = delete;
    JpegCover& operator=(const JpegCover&) = delete;
};

const JpegCover& cover() {
    static const JpegCover c;
    return c;
}

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_LoadCover_12MP_JPEG(benchmark::State& bench) {
    bench::NoTextures textures;
    const fs::path& path = cover().path;  // written before the clock starts
    for (auto _ : bench) {
        app::AppState state = app::new_app_state();
        app::load_cover_image_from(state, textures, path);
        if (!state.cover_image) {
            bench.SkipWithError("the cover did not load");
            return;
        }
    }
    bench.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_LoadCover_12MP_JPEG)->Unit(benchmark::kMillisecond);

// Argument: 1 with a password. A 10 000-character Polish message.
void BM_Hide_12MP_JPEG(benchmark::State& bench) {
    bench::NoTextures textures;
    app::AppState state = app::new_app_state();
    app::load_cover_image_from(state, textures, cover().path);
    state.message_text = bench::polish_text(10000);
    const fs::path output = cover().dir / "zdjecie_lumenquill.png";
    for (auto _ : bench) {
        bench.PauseTiming();
        fs::remove(output);
        state.use_password = bench.range(0) != 0;
        state.encode_password = state.use_password ? "Tajne Hasło 1" : "";
        state.pending_dialog.reset();
        bench.ResumeTiming();
        app::hide_message(state, nullptr);
        if (!state.pending_dialog || state.pending_dialog->title != "Gotowe") {
            bench.SkipWithError("the hide did not end in Gotowe");
            return;
        }
    }
    bench.counters["peak_MiB"] = peak_mib();
    bench.SetLabel(bench.range(0) != 0 ? "password" : "no password");
}
BENCHMARK(BM_Hide_12MP_JPEG)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
