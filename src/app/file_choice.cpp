// The one place a file dialog's answer is read.
#include "app/file_choice.hpp"

namespace app {

std::optional<std::filesystem::path> choose_file(AppState& state, platform::FileDialog& dialog,
                                                 const std::string& title,
                                                 std::span<const platform::FileFilter> filters,
                                                 std::string_view cancelled_line) {
    state.operation_ran = true;
    auto answer = dialog.open(title, filters);
    if (!answer) {
        const std::string& reason = answer.error().reason;
        state.push_log(LogKind::Error, "Błąd okna wyboru pliku: " + reason);
        state.show_dialog("Błąd okna wyboru pliku",
                          "Nie udało się otworzyć okna wyboru pliku.\n\n" + reason,
                          DialogKind::Error);
        return std::nullopt;
    }
    if (!answer.value()) {
        state.push_log(LogKind::Info, cancelled_line);
    }
    return std::move(answer).value();
}

}  // namespace app
