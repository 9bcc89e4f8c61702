// The system clipboard, behind an interface so tests can read what the program copied.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void set_text(std::string_view utf8) = 0;
};

}  // namespace platform
