// GLFW, the window and the toolkit's context and backends, each undone by its destructor.
#include "app/window_session.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "app/toolkit_memory.hpp"
#include "platform/window_hints.hpp"

namespace app {

namespace {

std::string glfw_error;

void remember_error(int, const char* description) {
    glfw_error = description;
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

int report_start_up_failure(const char* what) {
    std::fprintf(stderr, "Error: %s%s%s\n", what, glfw_error.empty() ? "" : ": ",
                 glfw_error.c_str());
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

void Window::limit_size(float scale) const {
    glfwSetWindowSizeLimits(window_.get(), static_cast<int>(960 * scale),
                            static_cast<int>(640 * scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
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

Toolkit::Toolkit(ToolkitContext context, GLFWwindow* window) : context_(std::move(context)) {
    glfw_started_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
    opengl_started_ = ImGui_ImplOpenGL3_Init("#version 130");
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
    ImGui_ImplOpenGL3_CreateFontsTexture();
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
