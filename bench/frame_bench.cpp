// Time of one frame's update on each page, headless with the real fonts, and on the log page
// holding 100 000 lines.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "app/app_state.hpp"
#include "app/frame.hpp"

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
    app::FontSet fonts;
    app::Ui ui;
    bool ok = false;
};

void frame(app::AppState& state, const app::Ui& ui) {
    ImGui::NewFrame();
    app::update(state, ui);
    ImGui::Render();
}

void BM_update(benchmark::State& bench) {
    Context ctx;
    if (!ctx.ok) {
        bench.SkipWithError("fonts");
        return;
    }
    app::AppState state = app::new_app_state();
    state.current_tab = static_cast<app::Tab>(bench.range(0));
    const auto lines = static_cast<std::size_t>(bench.range(1));
    for (std::size_t i = 1; i < lines; ++i) {
        state.push_log(i % 3 == 0 ? "Załadowano obraz: 800 × 600 px."
                                  : "Surowa pojemność na tekst (LSB RGB): 180 000 B (175,78 KiB).");
    }
    for (int i = 0; i < 3; ++i) {
        frame(state, ctx.ui);
    }
    for (auto _ : bench) {
        frame(state, ctx.ui);
    }
    bench.SetLabel(std::string(app::page_info(state.current_tab).title));
}

BENCHMARK(BM_update)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1}})
    ->Args({6, 100000})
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
    bench.SetLabel(typing ? "typing" : resizing ? "resizing" : "idle");
}
BENCHMARK(BM_message_page)->ArgsProduct({{0, 80}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
