// The event log: time-stamped lines, their classification by wording, and the dialog slot.
#include "app/state/event_log.hpp"

#include <ctime>

#include "app/state/app_state.hpp"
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

LogKind classify_log_line(std::string_view line) {
    struct Rule {
        std::string_view word;
        LogKind kind;
    };
    static constexpr Rule RULES[] = {
        {"Błąd", LogKind::Error},         {"Nie powiodło się", LogKind::Error},
        {"Wykryto", LogKind::Notice},     {"Włączono", LogKind::Notice},
        {"Pomyślnie", LogKind::Success},  {"Zapisano", LogKind::Success},
        {"Załadowano", LogKind::Success},
    };
    for (const auto& rule : RULES) {
        if (line.find(rule.word) != std::string_view::npos) {
            return rule.kind;
        }
    }
    return LogKind::Info;
}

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

void AppState::push_log(std::string_view text) {
    char stamp[9];
    const std::string_view time = format_local_time(stamp);
    std::string line;
    line.reserve(time.size() + 3 + text.size());
    line += '[';
    line += time;
    line += "] ";
    line += text;
    event_log.push_back({std::move(line)});
}

void AppState::clear_log() {
    event_log.clear();
    push_log("Wyczyszczono historię dziennika zdarzeń.");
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

AppState new_app_state() {
    AppState state;
    state.push_log("Lumenquill v" LQ_VERSION_SHORT " uruchomiony. Wybierz obraz do pracy.");
    return state;
}

}  // namespace app
