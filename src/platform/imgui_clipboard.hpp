// The system clipboard through the window shell.
#pragma once

#include "platform/clipboard.hpp"

namespace platform {

// Hands text to Dear ImGui, whose window backend puts it on the system clipboard.
class ImGuiClipboard : public Clipboard {
  public:
    void set_text(std::string_view utf8) override;
};

}  // namespace platform
