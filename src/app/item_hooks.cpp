// Dear ImGui's item hooks, which it calls only while a test has switched them on. These
// defaults do nothing; the headless UI tests link recording versions that take precedence.
#include <imgui.h>
#include <imgui_internal.h>

#if defined(_WIN32)
#define LQ_WEAK
#else
#define LQ_WEAK __attribute__((weak))
#endif

LQ_WEAK void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID, const ImRect&,
                                         const ImGuiLastItemData*) {}
LQ_WEAK void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*,
                                          ImGuiItemStatusFlags) {}
LQ_WEAK void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
LQ_WEAK const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}
