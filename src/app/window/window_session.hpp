// The window program's start-up and shut-down as owned objects: GLFW, the window, the toolkit
// context with its GLFW and OpenGL 3 backends, and the fonts. Each undoes what it did when it
// goes, so no way out of start-up leaves the window or GLFW behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/fonts/font_atlas.hpp"
#include "platform/font_finder.hpp"

struct GLFWwindow;
struct ImGuiContext;
struct ImGuiIO;

namespace app {

// GLFW, started with an error callback that keeps the last error for report_start_up_failure.
class GlfwSession {
  public:
    GlfwSession();
    ~GlfwSession();
    GlfwSession(const GlfwSession&) = delete;
    GlfwSession& operator=(const GlfwSession&) = delete;

    [[nodiscard]] explicit operator bool() const { return started_; }

  private:
    bool started_ = false;
};

// The step of start-up that failed.
enum class StartUpFailure : std::uint8_t { WindowSystem, Window, Fonts };

// Says in a Polish sentence what could not start, with the technical reason (GLFW's last error)
// on the line below: on standard error, and on Windows in a message box. The exit status.
[[nodiscard]] int report_start_up_failure(StartUpFailure failure, float scale = 1.0F);

// The program's window hints, and the desktop entry's id for the desktop to match the running
// window to its menu entry and icon.
void hint_program_window();

// Pixels per point of the primary monitor; 1 without one.
[[nodiscard]] float primary_monitor_scale();

class Window {
  public:
    Window() = default;
    explicit Window(GLFWwindow* window) : window_(window) {}

    [[nodiscard]] explicit operator bool() const { return window_ != nullptr; }
    [[nodiscard]] GLFWwindow* get() const { return window_.get(); }
    // Pixels per point of the monitor the window opened on.
    [[nodiscard]] float content_scale() const;
    // As large as the pages are laid out for and no smaller, within the primary monitor's work
    // area: there the window shrinks, and moves, to fit.
    void fit_to_work_area(float scale) const;

  private:
    struct Destroy {
        void operator()(GLFWwindow* window) const;
    };
    std::unique_ptr<GLFWwindow, Destroy> window_;
};

// Makes the program's window while work runs on another thread: both take a while, and the
// first frame waits for both. Where no thread can start, work runs first. Empty when the window
// cannot be made; work has finished either way.
[[nodiscard]] Window open_window_while(const std::function<void()>& work);

// The toolkit's context, made before the window so the fonts can bake into its atlas meanwhile;
// the toolkit's heap wipes what it frees from before the context on.
class ToolkitContext {
  public:
    ToolkitContext();
    [[nodiscard]] ImGuiIO& io() const;

  private:
    friend class Toolkit;
    struct Destroy {
        void operator()(ImGuiContext* context) const;
    };
    std::unique_ptr<ImGuiContext, Destroy> context_;
};

// The context with its GLFW and OpenGL 3 backends on a window whose GL context is current. Goes
// before the window: the backends shut down in the reverse order of starting, then the context.
class Toolkit {
  public:
    Toolkit(ToolkitContext context, GLFWwindow* window);
    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    [[nodiscard]] ImGuiContext& context() const { return *context_.context_; }
    // The renderer's font texture, made again from an atlas that changed. The atlas's pixels are
    // let go once they are on the GPU: each bake makes them anew.
    void remake_font_texture() const;

  private:
    ToolkitContext context_;
    bool glfw_started_ = false;
    bool opengl_started_ = false;
};

// The fonts of the type scale for one display scale, with the installed fonts' finder, which is
// asked only when some text shows a character the built-in fonts lack.
class WindowFonts {
  public:
    WindowFonts(ImGuiIO& io, float scale);

    void load();
    // The window opened on a monitor of another scale than the primary one: baked again.
    void rescale(float scale);
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] FontSet& set() { return fonts_; }

  private:
    ImGuiIO& io_;
    float scale_;
    std::unique_ptr<platform::FontFinder> finder_ = platform::system_font_finder();
    FontSet fonts_;
    bool loaded_ = false;
};

}  // namespace app
