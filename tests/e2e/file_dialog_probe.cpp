// Opens a GLFW window and then the real GTK open-file dialog above it, for the dialog test; with
// --save, the save dialog, started in the pictures folder with the name given.
// Usage: file_dialog_probe TITLE [NAME=EXT,EXT,...]... [--times N] [--save NAME]
// With --save it first prints "PICTURES" and that folder's bytes in hex. Prints "OPENING" before
// each dialog, then the chosen path's bytes in hex, "CANCEL", or "FAILED" with the reason the
// dialog could not be shown.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void print_hex(const std::filesystem::path& path) {
    for (const unsigned char c : path.native()) {
        std::printf("%02x", c);
    }
    std::putchar('\n');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: file_dialog_probe TITLE [NAME=EXT,...]... [--times N] [--save NAME]\n",
                   stderr);
        return 2;
    }
    int times = 1;
    const char* save_name = nullptr;
    std::vector<platform::FileFilter> filters;
    for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--times" && i + 1 < argc) {
            times = std::atoi(argv[++i]);
        } else if (std::string_view(argv[i]) == "--save" && i + 1 < argc) {
            save_name = argv[++i];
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
        std::filesystem::path pictures;
        if (save_name != nullptr) {
            pictures = dialog.pictures_folder();
            std::fputs("PICTURES ", stdout);
            print_hex(pictures);
        }
        for (int i = 0; i < times; ++i) {
            std::puts("OPENING");
            std::fflush(stdout);
            const auto answer = save_name != nullptr
                                    ? dialog.save(argv[1], pictures, save_name, filters)
                                    : dialog.open(argv[1], filters);
            if (!answer) {
                std::printf("FAILED %s\n", answer.error().reason.c_str());
            } else if (const auto& chosen = answer.value(); !chosen) {
                std::puts("CANCEL");
            } else {
                print_hex(*chosen);
            }
            std::fflush(stdout);
            glfwPollEvents();
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
