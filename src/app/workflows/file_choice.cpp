// The one place a file dialog's answer is read.
#include "app/workflows/file_choice.hpp"

#include "catalogue/outcomes.hpp"

namespace app {

std::optional<std::filesystem::path> choose_file(AppState& state, platform::FileDialog& dialog,
                                                 const std::string& title,
                                                 std::span<const platform::FileFilter> filters,
                                                 catalogue::Note cancelled) {
    state.operation_ran = true;
    auto answer = dialog.open(title, filters);
    if (!answer) {
        state.report(catalogue::file_dialog_failed(answer.error().reason));
        return std::nullopt;
    }
    if (!answer.value()) {
        state.log(catalogue::note(cancelled));
    }
    return std::move(answer).value();
}

}  // namespace app
