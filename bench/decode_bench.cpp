// Revealing from the window, from the file dialog's answer to the decoded text: a 12-megapixel
// photo-like PNG carrying 100 KiB, plain and password-protected. Textures are recorded, not
// uploaded, so the figures are the program's own work.
#include <malloc.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "bench_support.hpp"
#include "catalogue/outcomes.hpp"
#include "files/write/png_writer.hpp"
#include "ops/reveal.hpp"
#include "photo.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PASSWORD = "Tajne Hasło 1";

// The two PNG files, written once per run into a temporary folder.
struct Files {
    fs::path dir;
    fs::path plain;
    fs::path sealed;
    std::string message = bench::polish_text(100 * 1024);

    Files() {
        std::string templ = (fs::temp_directory_path() / "lq_decode_bench_XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        dir = templ;
        plain = dir / "plain.png";
        sealed = dir / "sealed.png";
        const auto photo = bench::make_photo(4000, 3000);
        const auto bytes = text::as_bytes(message);
        write(plain, photo, stego_codec::build_plain_packet(bytes));
        auto packet = stego_codec::build_sealed_packet(bytes, PASSWORD);
        if (!packet) {
            std::abort();
        }
        write(sealed, photo, packet.value());
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void write(const fs::path& path, const base::PixelBuffer& cover,
                      const stego_codec::StegPacket& packet) {
        const auto stego = stego_codec::embed_packet(cover, packet);
        if (!stego) {
            std::abort();
        }
        const auto png = files::encode_png(stego.value());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
};

const Files& files_once() {
    static const Files files;
    return files;
}

void reveal(benchmark::State& bench, bool sealed, std::string_view password) {
    const Files& f = files_once();
    app::AppState state = app::new_app_state();
    bench::NoTextures textures;
    for (auto _ : bench) {
        app::load_image_for_decoding_from(state, textures, sealed ? f.sealed : f.plain);
        if (sealed) {
            state.decode_password = std::string(password);
            app::decrypt_loaded_image(state);
        }
        state.event_log.clear();
    }
    const bool want_text = password != "złe hasło";
    if ((state.decoded_text == f.message) != want_text) {
        bench.SkipWithError("the benchmark did not end where it should");
    }
}

void BM_RevealPlain_12MP_100KiB(benchmark::State& bench) {
    reveal(bench, false, {});
}
BENCHMARK(BM_RevealPlain_12MP_100KiB)->Unit(benchmark::kMillisecond);

void BM_RevealWithPassword_12MP_100KiB(benchmark::State& bench) {
    reveal(bench, true, PASSWORD);
}
BENCHMARK(BM_RevealWithPassword_12MP_100KiB)->Unit(benchmark::kMillisecond);

// lumenquill-cli's reveal of the plain image: only the rows the message needs are decoded, yet
// the whole compressed stream is checked.
void BM_RevealFromFile_12MP_100KiB(benchmark::State& bench) {
    const Files& f = files_once();
    for (auto _ : bench) {
        const auto image = ops::read_for_reveal(f.plain);
        if (!image) {
            bench.SkipWithError(catalogue::image_error_text(image.error()).c_str());
            return;
        }
        const auto found = ops::reveal(image.value(), std::nullopt);
        if (!found || found.value().text != f.message) {
            bench.SkipWithError("the message did not come back");
            return;
        }
    }
}
BENCHMARK(BM_RevealFromFile_12MP_100KiB)->Unit(benchmark::kMillisecond);

// Load, then the wrong password up to its dialog.
void BM_WrongPassword_12MP_100KiB(benchmark::State& bench) {
    reveal(bench, true, "złe hasło");
}
BENCHMARK(BM_WrongPassword_12MP_100KiB)->Unit(benchmark::kMillisecond);

// Resident memory with a cover loaded on the encoding side and a protected image opened on the
// decoding side, once the setup's own buffers are returned to the system.
double resident_mib() {
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;  // kilobytes
        }
    }
    return 0.0;
}

void BM_BothSidesLoaded_12MP(benchmark::State& bench) {
    const Files& f = files_once();
    bench::NoTextures textures;
    double resident = 0.0;
    for (auto _ : bench) {
        app::AppState state = app::new_app_state();
        app::load_cover_image_from(state, textures, f.plain);
        app::load_image_for_decoding_from(state, textures, f.sealed);
        state.decode_password = std::string(PASSWORD);
        app::decrypt_loaded_image(state);
        bench.PauseTiming();
        resident = resident_mib();
        bench.ResumeTiming();
    }
    bench.counters["resident_MiB"] = resident;
}
BENCHMARK(BM_BothSidesLoaded_12MP)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
