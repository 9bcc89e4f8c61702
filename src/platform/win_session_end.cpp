// A hidden top-level window with a message loop of its own, for WM_ENDSESSION.
#include "platform/win_session_end.hpp"

#include <windows.h>

#include <atomic>
#include <system_error>

namespace platform {

namespace {

constexpr wchar_t CLASS_NAME[] = L"LumenquillSessionEnd";

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                auto* on_end =
                    reinterpret_cast<void (*)() noexcept>(GetWindowLongPtrW(window, GWLP_USERDATA));
                if (on_end != nullptr) {
                    on_end();
                }
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

SessionEndWatcher::SessionEndWatcher(void (*on_end)() noexcept) : on_end_(on_end) {
    std::atomic<bool> ready{false};
    try {
        thread_ = std::thread([this, &ready] {
            thread_id_ = GetCurrentThreadId();
            // The thread's message queue exists from here on, so a quit posted early is kept.
            MSG peek;
            PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            ready = true;
            ready.notify_one();
            run();
        });
    } catch (const std::system_error&) {
        return;  // no watcher rather than no window
    }
    ready.wait(false);
}

SessionEndWatcher::~SessionEndWatcher() {
    if (thread_.joinable()) {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
}

void SessionEndWatcher::run() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance;
    cls.lpszClassName = CLASS_NAME;
    RegisterClassExW(&cls);
    // Top-level, never shown: message-only windows are not asked when the session ends.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, CLASS_NAME, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(on_end_));
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

}  // namespace platform
