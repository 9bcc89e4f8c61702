// Text for the system clipboard, handed to Dear ImGui's window backend.
#include "platform/imgui_clipboard.hpp"

#include <imgui.h>

#include <string>

namespace platform {

// The stored text keeps its own line ends; only the clipboard's copy gets the system's.
void ImGuiClipboard::set_text(std::string_view utf8) {
#ifdef _WIN32
    ImGui::SetClipboardText(crlf_line_ends(utf8).c_str());
#else
    ImGui::SetClipboardText(std::string(utf8).c_str());
#endif
}

}  // namespace platform
