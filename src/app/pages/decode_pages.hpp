// What the decoding pages show besides widgets, for tests.
#pragma once

#include <string>

#include "app/state/app_state.hpp"

namespace app {

// The decoding page's note: the file line, then the capacity or, before a load, the prompt.
[[nodiscard]] std::string decode_note(const AppState& state);

// The decoded-text page's status line: the verified report with the text's current character
// count, or the length of a text typed without a report, or the empty state.
[[nodiscard]] std::string decoded_status(const AppState& state);

}  // namespace app
