// GLFW, the window and the toolkit's context and backends, each undone by its destructor.
#include "app/window/window_session.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "app/ui/toolkit_memory.hpp"
#include "app/window/window_size.hpp"
#include "base/language.hpp"
#include "platform/start_up.hpp"
#include "platform/window_hints.hpp"

namespace app {

namespace {

int glfw_error_code = 0;
std::string glfw_error;

void remember_error(int code, const char* description) {
    glfw_error_code = code;
    glfw_error = description;
}

bool no_display() {
#ifdef _WIN32
    return false;
#else
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY");
#endif
}

const char* failure_sentence(StartUpFailure failure) {
    switch (failure) {
        case StartUpFailure::WindowSystem:
            return no_display()
                       ? base::tr("Nie można otworzyć okna: brak ekranu (DISPLAY).")
                       : base::tr("Nie można otworzyć okna: system okien jest niedostępny.");
        case StartUpFailure::Window:
            if (glfw_error_code == GLFW_VERSION_UNAVAILABLE) {
                return base::tr(
                    "Nie można utworzyć okna: ta karta graficzna lub sterownik nie obsługuje "
                    "OpenGL 3.0.");
            }
            if (glfw_error_code == GLFW_API_UNAVAILABLE) {
                return base::tr("Nie można utworzyć okna: brak sterownika OpenGL.");
            }
            return base::tr("Nie można utworzyć okna.");
        case StartUpFailure::Fonts:
            break;
    }
    return base::tr("Nie można przygotować czcionek programu.");
}

}  // namespace

GlfwSession::GlfwSession() {
    glfwSetErrorCallback(remember_error);
    started_ = glfwInit() == GLFW_TRUE;
}

GlfwSession::~GlfwSession() {
    if (started_) {
        glfwTerminate();
    }
}

int report_start_up_failure(StartUpFailure failure, float scale) {
    std::string reason = glfw_error;
    if (failure == StartUpFailure::Fonts) {
        // xgettext:no-c-format
        reason = base::fill(base::tr("atlas czcionek dla skali {scale}% nie powstał"),
                            {{"scale", std::to_string(std::lround(scale * 100.0F))}});
    }
    std::string message = failure_sentence(failure);
    if (!reason.empty()) {
        message += "\n" + reason;
    }
    platform::show_fatal_message(message);
    return 1;
}

void hint_program_window() {
    platform::hint_window();
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "org.lumenquill.Lumenquill");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "org.lumenquill.Lumenquill");
}

float primary_monitor_scale() {
    float scale = 1.0F;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float sy = 1.0F;
        glfwGetMonitorContentScale(monitor, &scale, &sy);
    }
    return scale;
}

void Window::Destroy::operator()(GLFWwindow* window) const {
    glfwDestroyWindow(window);
}

float Window::content_scale() const {
    float scale = 1.0F;
    glfwGetWindowContentScale(window_.get(), &scale, nullptr);
    return scale;
}

void Window::fit_to_work_area(float scale) const {
    GLFWwindow* window = window_.get();
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
    int area_x = 0;
    int area_y = 0;
    int area_width = 0;
    int area_height = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &area_x, &area_y, &area_width, &area_height);
    }
    const PixelSize room{area_width - left - right, area_height - top - bottom};
    const WindowSizes sizes = window_sizes(scale, room);
    glfwSetWindowSizeLimits(window, sizes.least.width, sizes.least.height, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    if (width <= sizes.first.width && height <= sizes.first.height) {
        return;
    }
    width = std::min(width, sizes.first.width);
    height = std::min(height, sizes.first.height);
    glfwSetWindowSize(window, width, height);
    // Moved as far as it takes for the frame to lie inside the work area, the title bar first.
    int x = 0;
    int y = 0;
    glfwGetWindowPos(window, &x, &y);
    x = std::max(std::min(x, area_x + area_width - right - width), area_x + left);
    y = std::max(std::min(y, area_y + area_height - bottom - height), area_y + top);
    glfwSetWindowPos(window, x, y);
}

Window open_window_while(const std::function<void()>& work) {
    std::thread worker;
    try {
        worker = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
    Window window(glfwCreateWindow(1200, 760, "Lumenquill", nullptr, nullptr));
    if (worker.joinable()) {
        worker.join();
    }
    return window;
}

ToolkitContext::ToolkitContext() {
    IMGUI_CHECKVERSION();
    use_wiping_toolkit_allocator();
    context_.reset(ImGui::CreateContext());
    ImGuiIO& io = ImGui::GetIO();
    // The program keeps no files of the toolkit's.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
}

ImGuiIO& ToolkitContext::io() const {
    return ImGui::GetIO();
}

void ToolkitContext::Destroy::operator()(ImGuiContext* context) const {
    ImGui::DestroyContext(context);
}

namespace {

// The atlas's pixels, in the renderer's texture now, and the heap pages the bake left free.
void release_font_pixels() {
    ImGui::GetIO().Fonts->ClearTexData();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

Toolkit::Toolkit(ToolkitContext context, GLFWwindow* window) : context_(std::move(context)) {
    glfw_started_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
    opengl_started_ = ImGui_ImplOpenGL3_Init("#version 130");
    // Made now rather than in the first frame, so the pixels can go straight after.
    if (opengl_started_ && ImGui_ImplOpenGL3_CreateDeviceObjects()) {
        release_font_pixels();
    }
}

Toolkit::~Toolkit() {
    if (opengl_started_) {
        ImGui_ImplOpenGL3_Shutdown();
    }
    if (glfw_started_) {
        ImGui_ImplGlfw_Shutdown();
    }
}

void Toolkit::remake_font_texture() const {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    if (ImGui_ImplOpenGL3_CreateFontsTexture()) {
        release_font_pixels();
    }
}

WindowFonts::WindowFonts(ImGuiIO& io, float scale) : io_(io), scale_(scale) {}

void WindowFonts::load() {
    loaded_ = load_fonts(io_, scale_, fonts_, default_system_fonts(), finder_.get());
}

void WindowFonts::rescale(float scale) {
    if (scale != scale_) {
        scale_ = scale;
        load();
    }
}

}  // namespace app
