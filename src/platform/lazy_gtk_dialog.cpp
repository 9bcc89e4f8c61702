// Finds and loads the GTK dialog module: beside the program in a build tree, in
// lib/lumenquill/modules of an installed tree.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/gtk_dialog_module.hpp"

namespace platform {

namespace {

using Factory = FileDialog* (*)(GLFWwindow*);

#define LQ_STRINGIFY2(x) #x
#define LQ_STRINGIFY(x) LQ_STRINGIFY2(x)

std::filesystem::path program_folder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

std::unique_ptr<FileDialog> load(GLFWwindow* parent) {
    const std::filesystem::path folder = program_folder();
    const std::array<std::filesystem::path, 2> candidates{
        folder / LQ_GTK_DIALOG_MODULE,
        folder.parent_path() / "lib" / "lumenquill" / "modules" / LQ_GTK_DIALOG_MODULE,
    };
    std::string why = "the program's folder is unknown";
    for (const std::filesystem::path& path : candidates) {
        if (folder.empty() || !std::filesystem::exists(path)) {
            continue;
        }
        // Kept loaded until the process ends: GTK cannot be unloaded once started.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr) {
            why = dlerror();
            break;
        }
        const auto factory =
            reinterpret_cast<Factory>(dlsym(module, LQ_STRINGIFY(LQ_GTK_DIALOG_FACTORY)));
        if (factory == nullptr) {
            why = path.string() + " has no dialog in it";
            break;
        }
        return std::unique_ptr<FileDialog>(factory(parent));
    }
    if (!folder.empty() && why == "the program's folder is unknown") {
        why = std::string(LQ_GTK_DIALOG_MODULE) + " is neither beside the program nor in " +
              (folder.parent_path() / "lib" / "lumenquill" / "modules").string();
    }
    std::fprintf(stderr, "lumenquill: no file dialog can be shown: %s\n", why.c_str());
    return nullptr;
}

}  // namespace

LazyGtkFileDialog::~LazyGtkFileDialog() = default;

std::optional<std::filesystem::path> LazyGtkFileDialog::open(const std::string& title,
                                                             std::span<const FileFilter> filters) {
    if (!tried_) {
        tried_ = true;
        dialog_ = load(parent_);
    }
    if (!dialog_) {
        return std::nullopt;
    }
    return dialog_->open(title, filters);
}

}  // namespace platform
