// Opens a GLFW window and then the real GTK open-file dialog above it, for the dialog test.
// Usage: file_dialog_probe TITLE [NAME=EXT,EXT,...]... [--times N]
// Prints "OPENING" before each dialog, then the chosen path's bytes in hex, "CANCEL", or "FAILED"
// with the reason the dialog could not be shown.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk_file_dialog.hpp"

namespace {

platform::FileFilter parse_filter(std::string_view arg) {
    platform::FileFilter filter;
    const auto eq = arg.find('=');
    filter.name = std::string(arg.substr(0, eq));
    std::string_view rest = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        filter.patterns.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
    }
    return filter;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: file_dialog_probe TITLE [NAME=EXT,...]... [--times N]\n", stderr);
        return 2;
    }
    int times = 1;
    std::vector<platform::FileFilter> filters;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--times" && i + 1 < argc) {
            times = std::atoi(argv[++i]);
        } else {
            filters.push_back(parse_filter(argv[i]));
        }
    }
    if (glfwInit() == GLFW_FALSE) {
        std::fputs("probe: no window system\n", stderr);
        return 1;
    }
    GLFWwindow* window = glfwCreateWindow(320, 200, "dialog probe", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        std::fputs("probe: no window\n", stderr);
        return 1;
    }
    glfwPollEvents();
    {
        platform::GtkFileDialog dialog(window);
        for (int i = 0; i < times; ++i) {
            std::puts("OPENING");
            std::fflush(stdout);
            const auto answer = dialog.open(argv[1], filters);
            if (!answer) {
                std::printf("FAILED %s\n", answer.error().reason.c_str());
            } else if (const auto& chosen = answer.value(); !chosen) {
                std::puts("CANCEL");
            } else {
                for (const unsigned char c : chosen->native()) {
                    std::printf("%02x", c);
                }
                std::putchar('\n');
            }
            std::fflush(stdout);
            glfwPollEvents();
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
