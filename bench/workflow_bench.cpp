// The encoding side's costs: the counter line under a long message, the reduced preview of an
// image larger than the GPU takes, and for a 12-megapixel JPEG cover the load (dialog answer to
// preview) and the hide (click to "Gotowe") with and without a password, with the process's
// peak memory after them.
#include <stdlib.h>
#include <sys/resource.h>
#include <turbojpeg.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <random>
#include <string>
#include <vector>

#include "app/workflows/encode_workflow.hpp"
#include "bench_support.hpp"
#include "files/read/resample.hpp"
#include "photo.hpp"
#include "real_photo.hpp"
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

// The cover, written once per run as a camera would (4:2:0, quality 90): a cut of a real
// photograph, or the synthetic photo-like image, which compresses far better.
struct JpegCover {
    fs::path dir;
    fs::path path;
    bool present = false;
    explicit JpegCover(bool real) {
        std::string templ = (fs::temp_directory_path() / "lq_hide_bench_XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        dir = templ;
        path = dir / "zdjecie.jpg";
        std::vector<unsigned char> jpeg;
        if (real) {
            jpeg = bench::real_photo_jpeg(4000, 3000).value_or(std::vector<unsigned char>{});
        } else {
            const auto photo = bench::make_photo(4000, 3000);
            tjhandle tj = tjInitCompress();
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (tj == nullptr || tjCompress2(tj, photo.data.data(), 4000, 0, 3000, TJPF_RGBA, &out,
                                             &size, TJSAMP_420, 90, 0) != 0) {
                std::abort();
            }
            jpeg.assign(out, out + size);
            tjFree(out);
            tjDestroy(tj);
        }
        present = !jpeg.empty();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
    }
    ~JpegCover() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    JpegCover(const JpegCover&) = delete;
    JpegCover& operator=(const JpegCover&) = delete;
};

// Argument 0: the real photograph; 1: the synthetic image.
const JpegCover& cover(std::int64_t kind) {
    static const JpegCover real(true);
    static const JpegCover synthetic(false);
    return kind == 0 ? real : synthetic;
}

const char* cover_name(std::int64_t kind) {
    return kind == 0 ? "real photo" : "synthetic";
}

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Resident and peak memory from /proc, in MiB; the peak can be reset to the present.
double status_mib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stod(line.substr(prefix.size())) / 1024.0;
        }
    }
    return 0.0;
}

void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_LoadCover_12MP_JPEG(benchmark::State& bench) {
    bench::NoTextures textures;
    const JpegCover& jpeg = cover(bench.range(0));  // written before the clock starts
    if (!jpeg.present) {
        bench.SkipWithError("no real photo: run scripts/setup.sh --bench");
        return;
    }
    const fs::path& path = jpeg.path;
    for (auto _ : bench) {
        app::AppState state = app::new_app_state();
        app::load_cover_image_from(state, textures, path);
        if (!state.cover_image) {
            bench.SkipWithError("the cover did not load");
            return;
        }
    }
    bench.counters["peak_MiB"] = peak_mib();
    bench.SetLabel(cover_name(bench.range(0)));
}
BENCHMARK(BM_LoadCover_12MP_JPEG)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arguments: the cover, and 1 with a password. A 10 000-character Polish message.
void BM_Hide_12MP_JPEG(benchmark::State& bench) {
    bench::NoTextures textures;
    app::AppState state = app::new_app_state();
    const JpegCover& jpeg = cover(bench.range(0));
    if (!jpeg.present) {
        bench.SkipWithError("no real photo: run scripts/setup.sh --bench");
        return;
    }
    app::load_cover_image_from(state, textures, jpeg.path);
    state.message_text = bench::polish_text(10000);
    const fs::path output = jpeg.dir / "zdjecie_lumenquill.png";
    // What the hide adds on top of a window holding the cover, as the window would see it.
    const double before = status_mib("VmRSS");
    const double earlier_peak = peak_mib();
    reset_peak();
    for (auto _ : bench) {
        bench.PauseTiming();
        fs::remove(output);
        state.use_password = bench.range(1) != 0;
        state.encode_password = state.use_password ? "Tajne Hasło 1" : "";
        state.pending_dialog.reset();
        bench.ResumeTiming();
        app::hide_message(state, nullptr);
        if (!state.pending_dialog || state.pending_dialog->title != "Gotowe") {
            bench.SkipWithError("the hide did not end in Gotowe");
            return;
        }
    }
    bench.counters["peak_MiB"] = std::max(earlier_peak, peak_mib());
    bench.counters["rss_before_MiB"] = before;
    bench.counters["hide_adds_MiB"] = status_mib("VmHWM") - before;
    bench.SetLabel(std::string(cover_name(bench.range(0))) +
                   (bench.range(1) != 0 ? ", password" : ", no password"));
}
BENCHMARK(BM_Hide_12MP_JPEG)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
