// IFileOpenDialog behind platform::FileDialog. Titles and filter names arrive as UTF-8 and go
// to the shell as UTF-16; the chosen path comes back as UTF-16 and is never narrowed.
#include "platform/win_file_dialog.hpp"

#include <windows.h>
// windows.h first: the shell headers need its types.
#include <shobjidl.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

std::wstring utf16(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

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
    return {std::string("Nie można pokazać okna wyboru pliku: ") + what + " zwraca błąd " + code +
            "."};
}

}  // namespace

std::wstring filter_patterns(const FileFilter& filter) {
    std::wstring joined;
    for (const std::string& pattern : filter.patterns) {
        if (!joined.empty()) {
            joined += L';';
        }
        joined += pattern == "*" ? L"*.*" : L"*." + utf16(pattern);
    }
    return joined;
}

DialogAnswer WinFileDialog::open(const std::string& title, std::span<const FileFilter> filters) {
    const ComScope com;
    if (!com.usable()) {
        return failure("CoInitializeEx", E_FAIL);
    }
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileOpenDialog, dialog.put_void());
    if (FAILED(hr)) {
        return failure("CoCreateInstance(FileOpenDialog)", hr);
    }
    const std::wstring wide_title = utf16(title);
    dialog->SetTitle(wide_title.c_str());

    // The strings must outlive SetFileTypes' array, which points into them.
    std::vector<std::wstring> names;
    std::vector<std::wstring> pattern_lists;
    for (const FileFilter& f : filters) {
        names.push_back(utf16(f.name));
        pattern_lists.push_back(filter_patterns(f));
    }
    std::vector<COMDLG_FILTERSPEC> types;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        types.push_back({names[i].c_str(), pattern_lists[i].c_str()});
    }
    if (!types.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
        dialog->SetFileTypeIndex(1);  // one-based: the first filter is chosen
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);

    HWND owner = parent_ != nullptr ? glfwGetWin32Window(parent_) : nullptr;
    hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::optional<std::filesystem::path>();
    }
    if (FAILED(hr)) {
        return failure("IFileOpenDialog::Show", hr);
    }
    ComPtr<IShellItem> item;
    if (hr = dialog->GetResult(item.put()); FAILED(hr)) {
        return failure("IFileOpenDialog::GetResult", hr);
    }
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
        return DialogError{NOT_LOCAL_FILE};
    }
    std::filesystem::path chosen(std::wstring{path});
    CoTaskMemFree(path);
    return std::optional<std::filesystem::path>(std::move(chosen));
}

}  // namespace platform
