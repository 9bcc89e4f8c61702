// The one application object: everything loaded, typed or produced, the event log, the page
// shown and the pending message dialog. Only the GUI thread touches it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/event_log.hpp"
#include "base/language.hpp"
#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"

namespace app {

// Pages in navigation order; the value is the position in the navigation bar.
enum class Tab : std::uint8_t {
    Encode,
    MessageText,
    Decode,
    DecodedText,
    HowItWorks,
    Instructions,
    EventLog,
};

using DialogKind = catalogue::DialogKind;

struct MessageDialog {
    std::string title;
    std::string text;  // may contain line feeds
    DialogKind kind = DialogKind::Info;
    // When the dialog was first drawn, on the frame's clock; < 0 until then. Its OK only
    // answers a press that comes a double click's time later, so a second press aimed at what
    // raised it cannot close it unread.
    double shown_at = -1.0;
};

// What the decode report keeps of a revealed message besides its text, which is held once, in
// decoded_text: a second copy would be one more secret to wipe.
struct DecodedFacts {
    std::uint64_t byte_len = 0;  // payload bytes, byte-order marks included
    bool encrypted = false;
    std::uint8_t version = 0;
    std::uint8_t flag = 0;

    friend bool operator==(const DecodedFacts&, const DecodedFacts&) = default;
};

// One finished log line, "[HH:MM:SS] message", and the kind its writer said it is.
struct LogEntry {
    std::string line;
    LogKind kind = LogKind::Info;
};

struct AppState {
    std::string status_text = base::tr("GOTOWY DO PRACY");
    platform::TextureHandle header_icon;
    std::optional<std::filesystem::path> cover_path;
    std::optional<stego_codec::PixelBuffer> cover_image;
    platform::TextureHandle encode_preview;
    // Until a file is chosen; in the language chosen at start, as the state is made after it.
    std::string cover_info = base::tr("obraz...");
    std::string encode_password;
    std::string message_text;
    std::string text_source_info = base::tr("tekst...");
    std::optional<std::filesystem::path> decode_path;
    std::optional<stego_codec::PixelBuffer> decode_image;
    platform::TextureHandle decode_preview;
    std::string decode_info = base::tr("obraz...");
    std::string decode_password;
    std::string decoded_text;
    std::optional<DecodedFacts> decoded_message;
    std::vector<LogEntry> event_log;
    std::optional<MessageDialog> pending_dialog;
    std::uint64_t cover_capacity = 0;
    std::uint64_t decode_capacity = 0;
    // The counter line of message_text, recomputed only when the text may have changed.
    std::string message_counter;
    bool message_counter_stale = true;
    bool use_password = false;
    bool password_required = false;
    // The password field takes the keyboard focus once the dialog announcing the prompt is
    // closed, so the password can be typed and confirmed with Enter without a click.
    bool focus_decode_password = false;
    bool log_auto_scroll = true;
    // Set by every operation a click, a key or a drop runs, and cleared as each frame starts:
    // presses queued while a long one held the window are then dropped, not replayed.
    bool operation_ran = false;
    Tab current_tab = Tab::Encode;

    // Event log: appends "[HH:MM:SS] text" with the local time now, drawn as kind.
    void push_log(LogKind kind, std::string_view text);
    // Leaves exactly one line saying the log was cleared.
    void clear_log();
    [[nodiscard]] std::optional<std::string_view> latest_log_line() const;
    // Lines joined by single line feeds, none after the last.
    [[nodiscard]] std::string log_as_text() const;

    // A new dialog replaces the pending one; nothing is logged.
    void show_dialog(std::string title, std::string text, DialogKind kind);
    void close_dialog();
    // A line as the catalogue words it.
    void log(const catalogue::LogLine& line);
    // An outcome as the catalogue words it: its log line, then its dialog if it has one.
    void report(catalogue::WindowReport outcome);
};

// The state every start begins with, holding the start-up log line.
[[nodiscard]] AppState new_app_state();

}  // namespace app
