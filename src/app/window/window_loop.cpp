// GLFW's part of each frame of the window loop.
#include "app/window/window_loop.hpp"

#include <GLFW/glfw3.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/fonts/embedded_fonts.hpp"
#include "app/pages/main_window.hpp"
#include "app/state/app_state.hpp"
#include "app/ui/busy_input.hpp"
#include "app/ui/ui.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"

namespace app {

namespace {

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

// The sizes title bars, taskbars and window switchers use, each reduced from the artwork by area
// averaging as in the Windows icon group: a system left to shrink 256 px on its own blurs it.
constexpr std::array<std::uint32_t, 4> ICON_SIDES{16, 32, 48, 256};

void set_window_icon(GLFWwindow* window) {
    const EmbeddedFile icon = icon_png();
    auto artwork = files::decode_image({icon.data, icon.size}, files::ImageFormat::Png);
    if (!artwork) {
        return;  // no icon rather than no window
    }
    std::vector<base::PixelBuffer> sizes;
    for (const std::uint32_t side : ICON_SIDES) {
        if (side == artwork.value().width && side == artwork.value().height) {
            sizes.push_back(artwork.value());
        } else if (auto reduced = files::reduce_area_average(artwork.value(), side, side);
                   !reduced.data.empty()) {
            sizes.push_back(std::move(reduced));
        }
    }
    std::vector<GLFWimage> images;
    for (auto& size : sizes) {
        images.push_back(
            {static_cast<int>(size.width), static_cast<int>(size.height), size.data.data()});
    }
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

}  // namespace

bool wait_for_events(const FrameSchedule& schedule) {
    if (!schedule.idle()) {
        glfwPollEvents();
        return false;
    }
    if (schedule.wait_timeout >= 0.0) {
        glfwWaitEventsTimeout(schedule.wait_timeout);
    } else {
        glfwWaitEvents();
    }
    return true;
}

void receive_dropped_files(GLFWwindow* window, std::vector<std::filesystem::path>& dropped) {
    glfwSetWindowUserPointer(window, &dropped);
    glfwSetDropCallback(window, collect_dropped_files);
}

bool update_answering(AppState& state, const Ui& ui, ImGuiContext& context) {
    const double update_start = glfwGetTime();
    update(state, ui);
    if (held_the_window(state.operation_ran, glfwGetTime() - update_start)) {
        const unsigned first = next_input_event(context);
        glfwPollEvents();
        drop_presses_since(context, first);
        return true;
    }
    return false;
}

void WindowIcon::after_frame(GLFWwindow* window) {
    if (!set_) {
        set_window_icon(window);
        set_ = true;
    }
}

}  // namespace app
