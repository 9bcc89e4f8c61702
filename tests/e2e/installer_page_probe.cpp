// For the installer test under Wine: walks the installer to its finish page and measures the
// text there that names lumenquill-cli.exe. Once that text shows, writes "NEEDED BOX": the
// height DrawText lays it out in, in the control's font and width, and the control's own
// height, in pixels, and exits 0. Until then presses the installer's enabled Next button, if
// any, and exits 2; a person's Enter does the same.
// Usage: installer_page_probe REPORT
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

std::wstring text_of(HWND window) {
    const int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

struct Search {
    HWND finish_text = nullptr;
    HWND next = nullptr;
};

BOOL CALLBACK each_child(HWND child, LPARAM param) {
    wchar_t kind[16] = {};
    GetClassNameW(child, kind, 16);
    if (lstrcmpiW(kind, L"Static") == 0 && IsWindowVisible(child) != FALSE &&
        text_of(child).find(L"lumenquill-cli.exe") != std::wstring::npos) {
        reinterpret_cast<Search*>(param)->finish_text = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK each_window(HWND top, LPARAM param) {
    if (IsWindowVisible(top) == FALSE || text_of(top).find(L"Lumenquill") == std::wstring::npos) {
        return TRUE;
    }
    auto* search = reinterpret_cast<Search*>(param);
    EnumChildWindows(top, each_child, param);
    if (search->finish_text != nullptr) {
        return FALSE;
    }
    // The wizard's Next, I Agree and Install button.
    if (HWND next = GetDlgItem(top, IDOK); next != nullptr && IsWindowEnabled(next) != FALSE) {
        search->next = next;
    }
    return TRUE;
}

// The height the control's text needs at its width, and the height it has. The control's own
// font is another process's handle, of no use here; the wizard's pages use the dialog font,
// 8-point MS Shell Dlg, which is made again for the measuring.
std::pair<long, long> heights(HWND control) {
    RECT box{};
    GetClientRect(control, &box);
    const std::wstring text = text_of(control);
    HDC dc = GetDC(control);
    const HFONT font =
        CreateFontW(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
    const HGDIOBJ before = SelectObject(dc, font);
    RECT needed = box;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, before);
    DeleteObject(font);
    ReleaseDC(control, dc);
    return {needed.bottom - needed.top, box.bottom - box.top};
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        return 64;
    }
    Search search;
    EnumWindows(each_window, reinterpret_cast<LPARAM>(&search));
    if (search.finish_text == nullptr) {
        if (search.next != nullptr) {
            PostMessageW(search.next, BM_CLICK, 0, 0);
        }
        return 2;
    }
    const auto [needed, box] = heights(search.finish_text);
    std::FILE* f = _wfopen(argv[1], L"w");
    if (f == nullptr) {
        return 1;
    }
    std::fprintf(f, "%ld %ld\n", needed, box);
    return std::fclose(f) == 0 ? 0 : 1;
}
