// IFileOpenDialog and IFileSaveDialog behind platform::FileDialog. Titles, names and filter names
// arrive as UTF-8 and go to the shell as UTF-16; the chosen path comes back as UTF-16 and is
// never narrowed.
#include "platform/win_file_dialog.hpp"

#include <windows.h>
// windows.h first: the shell headers need its types.
#include <shlobj.h>
#include <shobjidl.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <cstdio>
#include <system_error>
#include <vector>

#include "base/language.hpp"
#include "base/utf16.hpp"

namespace platform {

namespace {

// One COM reference, released when it goes out of scope.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }
    void** put_void() { return reinterpret_cast<void**>(&p_); }

  private:
    T* p_ = nullptr;
};

// COM for this thread while the dialog is up; a thread that already has it keeps it.
class ComScope {
  public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    // RPC_E_CHANGED_MODE: COM is already up in another mode, which the dialog also accepts.
    [[nodiscard]] bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT hr_;
};

DialogError failure(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return {base::fill(base::tr("Nie można pokazać okna wyboru pliku: {call} zwraca błąd {code}."),
                       {{"call", what}, {"code", code}})};
}

// The file type list of a dialog; the strings outlive SetFileTypes' array, which points into
// them.
class FileTypes {
  public:
    explicit FileTypes(std::span<const FileFilter> filters) {
        for (const FileFilter& f : filters) {
            names_.push_back(base::utf16_of(f.name));
            patterns_.push_back(filter_patterns(f));
        }
        for (std::size_t i = 0; i < filters.size(); ++i) {
            specs_.push_back({names_[i].c_str(), patterns_[i].c_str()});
        }
    }
    void give_to(IFileDialog* dialog) const {
        if (!specs_.empty()) {
            dialog->SetFileTypes(static_cast<UINT>(specs_.size()), specs_.data());
            dialog->SetFileTypeIndex(1);  // one-based: the first filter is chosen
        }
    }

  private:
    std::vector<std::wstring> names_;
    std::vector<std::wstring> patterns_;
    std::vector<COMDLG_FILTERSPEC> specs_;
};

// Shows the dialog above the window and reads the chosen item's path; the call names go into a
// failure's reason.
DialogAnswer show(IFileDialog* dialog, GLFWwindow* parent, const char* show_call,
                  const char* result_call) {
    HWND owner = parent != nullptr ? glfwGetWin32Window(parent) : nullptr;
    HRESULT hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::optional<std::filesystem::path>();
    }
    if (FAILED(hr)) {
        return failure(show_call, hr);
    }
    ComPtr<IShellItem> item;
    if (hr = dialog->GetResult(item.put()); FAILED(hr)) {
        return failure(result_call, hr);
    }
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
        return DialogError{base::tr(NOT_LOCAL_FILE)};
    }
    std::filesystem::path chosen(std::wstring{path});
    CoTaskMemFree(path);
    return std::optional<std::filesystem::path>(std::move(chosen));
}

// A known folder's path if it is a folder on disk, else nothing.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> found;
    if (SUCCEEDED(hr) && path != nullptr) {
        found = std::filesystem::path(std::wstring{path});
    }
    CoTaskMemFree(path);
    std::error_code ec;
    if (found && !std::filesystem::is_directory(*found, ec)) {
        found.reset();
    }
    return found;
}

}  // namespace

std::wstring filter_patterns(const FileFilter& filter) {
    std::wstring joined;
    for (const std::string& pattern : filter.patterns) {
        if (!joined.empty()) {
            joined += L';';
        }
        joined += pattern == "*" ? L"*.*" : L"*." + base::utf16_of(pattern);
    }
    return joined;
}

DialogAnswer WinFileDialog::open(const std::string& title, std::span<const FileFilter> filters) {
    const ComScope com;
    if (!com.usable()) {
        return failure("CoInitializeEx", E_FAIL);
    }
    ComPtr<IFileOpenDialog> dialog;
    const HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileOpenDialog, dialog.put_void());
    if (FAILED(hr)) {
        return failure("CoCreateInstance(FileOpenDialog)", hr);
    }
    const std::wstring wide_title = base::utf16_of(title);
    dialog->SetTitle(wide_title.c_str());
    const FileTypes types(filters);
    types.give_to(dialog.get());
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST |
                       FOS_DONTADDTORECENT);
    return show(dialog.get(), parent_, "IFileOpenDialog::Show", "IFileOpenDialog::GetResult");
}

DialogAnswer WinFileDialog::save(const std::string& title,
                                 const std::filesystem::path& start_folder,
                                 const std::string& default_name,
                                 std::span<const FileFilter> filters) {
    const ComScope com;
    if (!com.usable()) {
        return failure("CoInitializeEx", E_FAIL);
    }
    ComPtr<IFileSaveDialog> dialog;
    const HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileSaveDialog, dialog.put_void());
    if (FAILED(hr)) {
        return failure("CoCreateInstance(FileSaveDialog)", hr);
    }
    const std::wstring wide_title = base::utf16_of(title);
    dialog->SetTitle(wide_title.c_str());
    const FileTypes types(filters);
    types.give_to(dialog.get());
    // A name typed without one gets the first filter's extension, as the type list shows.
    if (!filters.empty() && !filters[0].patterns.empty() && filters[0].patterns[0] != "*") {
        dialog->SetDefaultExtension(base::utf16_of(filters[0].patterns[0]).c_str());
    }
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(start_folder.c_str(), nullptr, IID_IShellItem,
                                              folder.put_void()))) {
        dialog->SetFolder(folder.get());
    }
    dialog->SetFileName(base::utf16_of(default_name).c_str());
    // The caller refuses an existing name itself, so the shell does not ask to replace it.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions((options & ~FOS_OVERWRITEPROMPT) | FOS_FORCEFILESYSTEM |
                       FOS_DONTADDTORECENT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST);
    return show(dialog.get(), parent_, "IFileSaveDialog::Show", "IFileSaveDialog::GetResult");
}

std::filesystem::path WinFileDialog::pictures_folder() {
    if (auto pictures = known_folder(FOLDERID_Pictures)) {
        return *pictures;
    }
    if (auto home = known_folder(FOLDERID_Profile)) {
        return *home;
    }
    return {};
}

}  // namespace platform
