// Lumenquill's window: GLFW with OpenGL 3 around the per-frame update. Frames are drawn only
// when something can change; while idle the process waits for events.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/app_state.hpp"
#include "app/embedded_fonts.hpp"
#include "app/font_atlas.hpp"
#include "app/frame.hpp"
#include "app/frame_pacing.hpp"
#include "app/toolkit_memory.hpp"
#include "files/image_reader.hpp"
#include "platform/font_finder.hpp"
#include "platform/gl_textures.hpp"
#include "platform/window_hints.hpp"
#ifdef _WIN32
#include "platform/win_file_dialog.hpp"
#else
#include "platform/gtk_dialog_module.hpp"
#endif

namespace {

std::string glfw_error;

void remember_error(int, const char* description) {
    glfw_error = description;
}

int fail(const char* what) {
    std::fprintf(stderr, "Error: %s%s%s\n", what, glfw_error.empty() ? "" : ": ",
                 glfw_error.c_str());
    return 1;
}

void set_window_icon(GLFWwindow* window) {
    const app::EmbeddedFile icon = app::icon_png();
    auto pixels = files::decode_image({icon.data, icon.size}, files::ImageFormat::Png);
    if (!pixels) {
        return;  // no icon rather than no window
    }
    GLFWimage image{static_cast<int>(pixels.value().width), static_cast<int>(pixels.value().height),
                    pixels.value().data.data()};
    glfwSetWindowIcon(window, 1, &image);
}

// On X11 GLFW hands over each dropped file's URI already percent-decoded: the bytes are the
// file system's, so they go into the path unconverted. On Windows they are UTF-8 from UTF-16.
void collect_dropped_files(GLFWwindow* window, int count, const char** paths) {
    auto* dropped =
        static_cast<std::vector<std::filesystem::path>*>(glfwGetWindowUserPointer(window));
    for (int i = 0; i < count; ++i) {
#ifdef _WIN32
        const std::string_view utf8(paths[i]);
        dropped->emplace_back(std::u8string(utf8.begin(), utf8.end()));
#else
        dropped->emplace_back(std::string(paths[i]));
#endif
    }
}

}  // namespace

int main() {
    glfwSetErrorCallback(remember_error);
    if (glfwInit() == GLFW_FALSE) {
        return fail("cannot initialise the window system");
    }
    platform::hint_window();
    // The desktop entry's id: the desktop matches the running window to its menu entry and icon.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "org.lumenquill.Lumenquill");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "org.lumenquill.Lumenquill");
    float scale = 1.0F;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float sy = 1.0F;
        glfwGetMonitorContentScale(monitor, &scale, &sy);
    }

    IMGUI_CHECKVERSION();
    app::use_wiping_toolkit_allocator();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Asked only when some text shows a character the built-in fonts lack.
    const std::unique_ptr<platform::FontFinder> font_finder = platform::system_font_finder();
    app::FontSet fonts;
    bool fonts_loaded = false;
    const auto load = [&] {
        fonts_loaded =
            app::load_fonts(io, scale, fonts, app::default_system_fonts(), font_finder.get());
    };
    // The atlas is baked on the other core while the window and its GL context are made: both
    // take a while, and the first frame waits for both.
    std::thread baking;
    try {
        baking = std::thread(load);
    } catch (const std::system_error&) {
        load();
    }
    GLFWwindow* window = glfwCreateWindow(1200, 760, "Lumenquill", nullptr, nullptr);
    if (baking.joinable()) {
        baking.join();
    }
    if (window == nullptr) {
        ImGui::DestroyContext(context);
        glfwTerminate();
        return fail("cannot create the window");
    }
    const float monitor_scale = scale;
    glfwGetWindowContentScale(window, &scale, nullptr);
    if (scale != monitor_scale) {
        load();  // the window opened on another monitor than the primary one
    }
    if (!fonts_loaded) {
        return fail("cannot build the font atlas");
    }
    glfwSetWindowSizeLimits(window, static_cast<int>(960 * scale), static_cast<int>(640 * scale),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    platform::GlTextureFactory textures;
    platform::ImGuiClipboard clipboard;
#ifdef _WIN32
    platform::WinFileDialog file_dialog(window);
#else
    platform::LazyGtkFileDialog file_dialog(window);
#endif
    std::vector<std::filesystem::path> dropped_files;
    glfwSetWindowUserPointer(window, &dropped_files);
    glfwSetDropCallback(window, collect_dropped_files);
    const app::EmbeddedFile icon = app::icon_png();
    app::Ui ui;
    ui.scale = scale;
    ui.fonts = &fonts;
    ui.textures = &textures;
    ui.clipboard = &clipboard;
    ui.file_dialog = &file_dialog;
    ui.dropped_files = &dropped_files;
    ui.icon_png = icon.data;
    ui.icon_png_size = icon.size;
    ui.clock = glfwGetTime;
    {
        app::AppState state = app::new_app_state();
        int frames_due = app::FRAMES_AFTER_EVENT;
        bool icon_set = false;
        double timeout = -1.0;
        while (glfwWindowShouldClose(window) == GLFW_FALSE) {
            if (frames_due > 0) {
                glfwPollEvents();
            } else {
                if (timeout >= 0.0) {
                    glfwWaitEventsTimeout(timeout);
                } else {
                    glfwWaitEvents();
                }
                frames_due = app::FRAMES_AFTER_EVENT;
            }
            if (!dropped_files.empty()) {
                // The drop's data can come in the last polled frame: give it whole frames.
                frames_due = std::max(frames_due, app::FRAMES_AFTER_EVENT);
            }
            // Characters the last frame showed for the first time get their glyphs now.
            if (fonts.bake_wanted(io)) {
                ImGui_ImplOpenGL3_DestroyFontsTexture();
                ImGui_ImplOpenGL3_CreateFontsTexture();
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            // Every operation logs; one that held the window for long made it deaf meanwhile.
            const std::size_t log_before = state.event_log.size();
            const double update_start = glfwGetTime();
            app::update(state, ui);
            if (state.event_log.size() != log_before &&
                glfwGetTime() - update_start > app::BUSY_SECONDS) {
                // Before the result is shown: what is given in answer to it must stay.
                const unsigned first = app::next_input_event(*context);
                glfwPollEvents();
                app::drop_presses_since(*context, first);
            }
            ImGui::Render();
            int w = 0;
            int h = 0;
            glfwGetFramebufferSize(window, &w, &h);
            glViewport(0, 0, w, h);
            glClearColor(244.0F / 255.0F, 247.0F / 255.0F, 251.0F / 255.0F, 1.0F);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);
            if (!icon_set) {
                set_window_icon(window);  // after the first frame, which need not wait for it
                icon_set = true;
            }
            const app::FramePlan plan = app::plan_frames(*context);
            frames_due = std::max(frames_due - 1, plan.frames);
            if (fonts.has_wanted()) {
                frames_due = std::max(frames_due, 1);
            }
            timeout = plan.wait_timeout;
        }
    }  // the state's textures go while the context is still current
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
