// Time of one frame's update on each page, headless with the real fonts, and on the log page
// holding 100 000 lines; the atlas baked at start, and baked again when a text shows a script
// the built-in fonts lack. A last argument of 1 builds and publishes the accessibility tree in
// each frame too, as for a running screen reader.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <imgui_internal.h>

#include <memory>
#include <string>

#include "app/pages/main_window.hpp"
#include "app/state/app_state.hpp"
#include "app/ui/access_nodes.hpp"
#include "platform/font_finder.hpp"

namespace {

struct Context {
    Context() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200, 760);
        io.DeltaTime = 1.0F / 60.0F;
        io.IniFilename = nullptr;
        ok = app::load_fonts(io, 1.0F, fonts);
        ui.fonts = &fonts;
    }
    ~Context() { ImGui::DestroyContext(); }
    void accessible(bool on) {
        access = on ? std::make_unique<app::AccessFrame>() : nullptr;
        ui.access = access.get();
    }
    app::FontSet fonts;
    app::Ui ui;
    std::unique_ptr<app::AccessFrame> access;
    bool ok = false;
};

void frame(app::AppState& state, const app::Ui& ui) {
    ImGui::NewFrame();
    if (ui.access != nullptr) {
        ui.access->take_requests(false);
    }
    app::update(state, ui);
    if (ui.access != nullptr) {
        ui.access->publish(/*screen_reader_running=*/true);
    }
    ImGui::Render();
}

void BM_update(benchmark::State& bench) {
    Context ctx;
    if (!ctx.ok) {
        bench.SkipWithError("fonts");
        return;
    }
    ctx.accessible(bench.range(2) == 1);
    app::AppState state = app::new_app_state();
    state.current_tab = static_cast<app::Tab>(bench.range(0));
    const auto lines = static_cast<std::size_t>(bench.range(1));
    for (std::size_t i = 1; i < lines; ++i) {
        if (i % 3 == 0) {
            state.push_log(app::LogKind::Success, "Załadowano obraz: 800 × 600 px.");
        } else {
            state.push_log(app::LogKind::Info,
                           "Surowa pojemność na tekst (LSB RGB): 180 000 B (175,78 KiB).");
        }
    }
    for (int i = 0; i < 3; ++i) {
        frame(state, ctx.ui);
    }
    for (auto _ : bench) {
        frame(state, ctx.ui);
    }
    bench.SetLabel(std::string(app::page_info(state.current_tab).title) +
                   (ctx.access ? " + tree" : ""));
}

BENCHMARK(BM_update)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1}, {0, 1}})
    ->Args({6, 100000, 0})
    ->Args({6, 100000, 1})
    ->Unit(benchmark::kMicrosecond);

// A 1 500 000-character message on its page: frames while nothing changes, frames that each
// type one character at the end of the text, and frames each at another window width. Argument:
// characters per line (0: one line).
std::string long_message(std::size_t line) {
    std::string s;
    s.reserve(1500000);
    while (s.size() < 1500000) {
        s += (line != 0 && s.size() % line == line - 1) ? '\n'
                                                        : static_cast<char>('a' + s.size() % 26);
    }
    return s;
}

void click_message_field(app::AppState& state, const app::Ui& ui) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(700.0F, 500.0F);  // inside the field at 1200 × 760
    frame(state, ui);
    io.AddMouseButtonEvent(0, true);
    frame(state, ui);
    io.AddMouseButtonEvent(0, false);
    frame(state, ui);
    io.AddKeyEvent(ImGuiMod_Ctrl, true);  // to the text's end, where people go on typing
    io.AddKeyEvent(ImGuiKey_End, true);
    frame(state, ui);
    io.AddKeyEvent(ImGuiKey_End, false);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    frame(state, ui);
}

void BM_message_page(benchmark::State& bench) {
    Context ctx;
    if (!ctx.ok) {
        bench.SkipWithError("fonts");
        return;
    }
    ctx.accessible(bench.range(2) == 1);
    app::AppState state = app::new_app_state();
    state.current_tab = app::Tab::MessageText;
    state.message_text = long_message(static_cast<std::size_t>(bench.range(0)));
    const bool typing = bench.range(1) == 1;
    const bool resizing = bench.range(1) == 2;  // every frame at another width: all re-wrapped
    for (int i = 0; i < 3; ++i) {
        frame(state, ctx.ui);
    }
    if (typing) {
        click_message_field(state, ctx.ui);
    }
    for (auto _ : bench) {
        if (typing) {
            ImGui::GetIO().AddInputCharacter('x');
        }
        if (resizing) {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize.x = io.DisplaySize.x == 1200.0F ? 1100.0F : 1200.0F;
        }
        frame(state, ctx.ui);
    }
    if (typing && state.message_text.size() <= 1500000) {
        bench.SkipWithError("the field did not take the typed characters");
    }
    bench.SetLabel(std::string(typing     ? "typing"
                               : resizing ? "resizing"
                                          : "idle") +
                   (ctx.access ? " + tree" : ""));
}
BENCHMARK(BM_message_page)
    ->ArgsProduct({{0, 80}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The atlas as the window bakes it at start, at 100 % and 200 %; its size in the counters.
void BM_bake_at_start(benchmark::State& bench) {
    ImGui::CreateContext();
    const auto scale = static_cast<float>(bench.range(0)) / 100.0F;
    app::FontSet fonts;
    for (auto _ : bench) {
        if (!app::load_fonts(ImGui::GetIO(), scale, fonts)) {
            bench.SkipWithError("fonts");
            break;
        }
    }
    bench.counters["atlas_width"] = static_cast<double>(ImGui::GetIO().Fonts->TexWidth);
    bench.counters["atlas_height"] = static_cast<double>(ImGui::GetIO().Fonts->TexHeight);
    ImGui::DestroyContext();
}
BENCHMARK(BM_bake_at_start)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A pasted text in a new script: 500 different Han characters and a few emoji wanted by the
// message field's font, found through the system's fonts and baked (argument 0); then, with all
// of them baked, one more typed Han character, which bakes the whole atlas again (argument 1).
void BM_bake_new_script(benchmark::State& bench) {
    ImGui::CreateContext();
    std::string text;
    for (unsigned int c = 0x4E00; c < 0x4E00 + 500; ++c) {
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, c);
        text += utf8;
    }
    text += "😀🎉👍";
    const bool one_more = bench.range(0) == 1;
    double width = 0;
    double height = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const auto finder = platform::system_font_finder();
        app::FontSet fonts;
        if (!app::load_fonts(ImGui::GetIO(), 1.0F, fonts, app::SystemFonts{}, finder.get())) {
            bench.SkipWithError("fonts");
            break;
        }
        if (one_more) {
            fonts.want(fonts.get(app::FontFace::Regular, 13.0F), text);
            fonts.bake_wanted(ImGui::GetIO());
        }
        bench.ResumeTiming();
        fonts.want(fonts.get(app::FontFace::Regular, 13.0F), one_more ? "\u5FC3" : text);
        fonts.bake_wanted(ImGui::GetIO());
        width = ImGui::GetIO().Fonts->TexWidth;
        height = ImGui::GetIO().Fonts->TexHeight;
    }
    bench.counters["atlas_width"] = width;
    bench.counters["atlas_height"] = height;
    ImGui::DestroyContext();
}
BENCHMARK(BM_bake_new_script)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
