// What the encoding pages compute besides drawing, for tests.
#pragma once

#include <cstdint>
#include <string>

#include "app/state/app_state.hpp"

namespace app {

// The encoding page's note: the file line, then the capacity or, before a load, the hint.
[[nodiscard]] std::string cover_note(const AppState& state);

}  // namespace app
