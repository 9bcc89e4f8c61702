// Presses queued while an operation held the window, found and dropped in the toolkit's queue.
#include "app/ui/busy_input.hpp"

#include <imgui_internal.h>

namespace app {

bool held_the_window(bool operation_ran, double seconds) {
    return operation_ran && seconds > BUSY_SECONDS;
}

unsigned next_input_event(const ImGuiContext& g) {
    return g.InputEventsNextEventId;
}

void drop_presses_since(ImGuiContext& g, unsigned first) {
    ImVector<ImGuiInputEvent>& queue = g.InputEventsQueue;
    int kept = 0;
    for (int i = 0; i < queue.Size; ++i) {
        const ImGuiInputEvent& e = queue[i];
        const bool activating_key = e.Type == ImGuiInputEventType_Key && e.Key.Down &&
                                    (e.Key.Key == ImGuiKey_Space || e.Key.Key == ImGuiKey_Enter ||
                                     e.Key.Key == ImGuiKey_KeypadEnter);
        const bool press =
            (e.Type == ImGuiInputEventType_MouseButton && e.MouseButton.Down) || activating_key;
        if (e.EventId < first || !press) {
            queue[kept++] = e;
        }
    }
    queue.resize(kept);
}

}  // namespace app
