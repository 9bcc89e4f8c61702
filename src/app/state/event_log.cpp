// The event log: time-stamped lines of the kind their writer gave, and the dialog slot.
#include "app/state/event_log.hpp"

#include <ctime>

#include "app/state/app_state.hpp"
#include "catalogue/progress.hpp"
#include "lq_version.hpp"

namespace app {

namespace {

// "HH:MM:SS" of the local wall-clock time now, written into buf.
std::string_view format_local_time(char (&buf)[9]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    const std::size_t n = std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return {buf, n};
}

}  // namespace

Rgb log_kind_colour(LogKind kind) {
    switch (kind) {
        case LogKind::Error:
            return {248, 113, 113};
        case LogKind::Notice:
            return {251, 191, 36};
        case LogKind::Success:
            return {74, 222, 128};
        case LogKind::Info:
            break;
    }
    return {226, 232, 240};
}

void AppState::push_log(LogKind kind, std::string_view text) {
    char stamp[9];
    const std::string_view time = format_local_time(stamp);
    std::string line;
    line.reserve(time.size() + 3 + text.size());
    line += '[';
    line += time;
    line += "] ";
    line += text;
    event_log.push_back({std::move(line), kind});
}

void AppState::clear_log() {
    event_log.clear();
    operation_ran = true;
    log(catalogue::note(catalogue::Note::LogCleared));
}

std::optional<std::string_view> AppState::latest_log_line() const {
    if (event_log.empty()) {
        return std::nullopt;
    }
    return event_log.back().line;
}

std::string AppState::log_as_text() const {
    std::size_t size = 0;
    for (const auto& e : event_log) {
        size += e.line.size() + 1;
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < event_log.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += event_log[i].line;
    }
    return text;
}

void AppState::show_dialog(std::string title, std::string text, DialogKind kind) {
    pending_dialog = MessageDialog{std::move(title), std::move(text), kind};
}

void AppState::close_dialog() {
    pending_dialog.reset();
}

void AppState::log(const catalogue::LogLine& line) {
    push_log(line.severity, line.text);
}

void AppState::report(catalogue::WindowReport outcome) {
    push_log(outcome.severity, outcome.log_line);
    if (outcome.dialog) {
        show_dialog(std::move(outcome.dialog->title), std::move(outcome.dialog->text),
                    outcome.dialog->kind);
    }
}

AppState new_app_state() {
    AppState state;
    state.log(catalogue::started(LQ_VERSION_SHORT));
    return state;
}

}  // namespace app
