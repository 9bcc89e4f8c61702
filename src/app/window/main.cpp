// Lumenquill's window: GLFW with OpenGL 3 around the per-frame update. Frames are drawn only
// when something can change; while idle the process waits for events.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/fonts/embedded_fonts.hpp"
#include "app/state/app_state.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/frame_schedule.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/window/program_arguments.hpp"
#include "app/window/window_loop.hpp"
#include "app/window/window_session.hpp"
#include "app/workflows/given_image.hpp"
#include "base/running_mark.hpp"
#include "platform/gl_textures.hpp"
#include "platform/imgui_clipboard.hpp"
#include "platform/start_up.hpp"
#ifdef _WIN32
#include "platform/win_file_dialog.hpp"
#else
#include "platform/gtk_dialog_module.hpp"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    const auto answer = app::answer_arguments(args);
    if (const int* status = std::get_if<int>(&answer)) {
        return *status;
    }
    const app::WindowStart& start = std::get<app::WindowStart>(answer);
    base::hold_running_mark();
    const app::GlfwSession glfw;
    if (!glfw) {
        return app::report_start_up_failure(app::StartUpFailure::WindowSystem);
    }
    app::hint_program_window();
    // The context comes before the window: the fonts bake into its atlas on another core while
    // the window and its GL context are made.
    app::ToolkitContext context;
    app::WindowFonts fonts(context.io(), app::primary_monitor_scale());
    const app::Window window = app::open_window_while([&fonts] { fonts.load(); });
    if (!window) {
        return app::report_start_up_failure(app::StartUpFailure::Window);
    }
    fonts.rescale(window.content_scale());  // it may have opened on another monitor
    if (!fonts.loaded()) {
        return app::report_start_up_failure(app::StartUpFailure::Fonts, fonts.scale());
    }
    window.fit_to_work_area(fonts.scale());
    glfwMakeContextCurrent(window.get());
    glfwSwapInterval(1);
    // The context moves in: it goes with the backends, before the window.
    const app::Toolkit toolkit(std::move(context), window.get());

    platform::GlTextureFactory textures;
    platform::ImGuiClipboard clipboard;
#ifdef _WIN32
    platform::WinFileDialog file_dialog(window.get());
#else
    platform::LazyGtkFileDialog file_dialog(window.get());
#endif
    std::vector<std::filesystem::path> dropped_files;
    app::receive_dropped_files(window.get(), dropped_files);
    const app::EmbeddedFile icon = app::icon_png();
    // Off unless asked for: the tree is built and published, but no system adapter reads it yet.
    const std::unique_ptr<app::AccessFrame> access =
        std::getenv("LUMENQUILL_ACCESSIBILITY") != nullptr ? std::make_unique<app::AccessFrame>()
                                                           : nullptr;
    const app::Ui ui{.scale = fonts.scale(),
                     .fonts = &fonts.set(),
                     .textures = &textures,
                     .clipboard = &clipboard,
                     .file_dialog = &file_dialog,
                     .dropped_files = &dropped_files,
                     .icon_png = icon.data,
                     .icon_png_size = icon.size,
                     .clock = glfwGetTime,
                     .access = access.get()};
    // Declared after the toolkit: its textures go while the GL context is still current.
    app::AppState state = app::new_app_state();
    if (start.image) {
        app::open_given_image(state, textures, *start.image);
    }
    app::FrameSchedule schedule;
    app::WindowIcon window_icon;
    bool held = false;

    ImGuiIO& io = ImGui::GetIO();
    while (glfwWindowShouldClose(window.get()) == GLFW_FALSE) {
        const bool woke = app::wait_for_events(schedule);
        schedule = app::before_frame(schedule, woke, !dropped_files.empty());
        // Characters the last frame showed for the first time get their glyphs now.
        if (fonts.set().bake_wanted(io)) {
            toolkit.remake_font_texture();
        }

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();

        if (access) {
            access->take_requests(held);
        }
        held = app::update_answering(state, ui, toolkit.context());
        if (access) {
            access->publish(/*screen_reader_running=*/false);
        }

        ImGui::Render();
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window.get(), &width, &height);
        glViewport(0, 0, width, height);
        const ImVec4 clear = app::vec4(app::palette::PAGE_FILL);
        glClearColor(clear.x, clear.y, clear.z, clear.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window.get());

        window_icon.after_frame(window.get());
        schedule = app::after_frame(schedule, app::plan_frames(toolkit.context()),
                                    fonts.set().has_wanted());
    }
    return 0;
}
