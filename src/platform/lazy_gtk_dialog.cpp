// Finds and loads the GTK dialog module: beside the program in a build tree, in
// lib/lumenquill/modules of an installed tree.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/language.hpp"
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

// The module's path, or why there is none.
std::optional<std::filesystem::path> find_module(std::string& why) {
    const std::filesystem::path folder = program_folder();
    if (folder.empty()) {
        why = "nie wiadomo, w jakim folderze jest program";
        return std::nullopt;
    }
    const std::filesystem::path installed = folder.parent_path() / "lib" / "lumenquill" / "modules";
    for (const std::filesystem::path& path :
         {folder / LQ_GTK_DIALOG_MODULE, installed / LQ_GTK_DIALOG_MODULE}) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    why = base::fill(base::tr("nie ma modułu {module} ani obok programu, ani w {folder}"),
                     {{"module", LQ_GTK_DIALOG_MODULE}, {"folder", installed.string()}});
    return std::nullopt;
}

std::unique_ptr<FileDialog> load(GLFWwindow* parent, std::string& why) {
    if (const auto path = find_module(why)) {
        // Kept loaded until the process ends: GTK cannot be unloaded once started.
        void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        const auto factory =
            module == nullptr
                ? nullptr
                : reinterpret_cast<Factory>(dlsym(module, LQ_STRINGIFY(LQ_GTK_DIALOG_FACTORY)));
        if (factory != nullptr) {
            return std::unique_ptr<FileDialog>(factory(parent));
        }
        why = module == nullptr
                  ? std::string(dlerror())
                  : base::fill(base::tr("moduł {module} nie zawiera okna wyboru pliku"),
                               {{"module", path->string()}});
    }
    return nullptr;
}

DialogError cannot_show(const std::string& why) {
    return {
        base::fill(base::tr("Nie można pokazać okna wyboru pliku: {reason}."), {{"reason", why}})};
}

// The module has a language state of its own, always Polish: its reasons are keys, looked up here.
DialogAnswer in_language(DialogAnswer answer) {
    if (!answer) {
        return DialogError{std::string(base::tr(answer.error().reason))};
    }
    return answer;
}

}  // namespace

LazyGtkFileDialog::~LazyGtkFileDialog() = default;

FileDialog* LazyGtkFileDialog::loaded() {
    if (!tried_) {
        tried_ = true;
        dialog_ = load(parent_, why_not_);
    }
    return dialog_.get();
}

DialogAnswer LazyGtkFileDialog::open(const std::string& title,
                                     std::span<const FileFilter> filters) {
    if (FileDialog* dialog = loaded()) {
        return in_language(dialog->open(title, filters));
    }
    return cannot_show(why_not_);
}

DialogAnswer LazyGtkFileDialog::save(const std::string& title,
                                     const std::filesystem::path& start_folder,
                                     const std::string& default_name,
                                     std::span<const FileFilter> filters) {
    if (FileDialog* dialog = loaded()) {
        return in_language(dialog->save(title, start_folder, default_name, filters));
    }
    return cannot_show(why_not_);
}

std::filesystem::path LazyGtkFileDialog::pictures_folder() {
    if (FileDialog* dialog = loaded()) {
        return dialog->pictures_folder();
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/";
}

}  // namespace platform
