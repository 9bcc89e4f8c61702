// The window loop's steps that talk to GLFW: waiting for events as the schedule says, files
// dropped onto the window, the frame's update kept from acting on presses given while it was
// busy, and the window's icon.
#pragma once

#include <filesystem>
#include <vector>

#include "app/ui/frame_schedule.hpp"

struct GLFWwindow;
struct ImGuiContext;

namespace app {

struct AppState;
struct Ui;

// Polls while a frame is owed; otherwise sleeps until an event, or until the schedule's timeout.
// True when it slept.
bool wait_for_events(const FrameSchedule& schedule);

// Files dropped onto window go into dropped, which must outlive the window's events.
void receive_dropped_files(GLFWwindow* window, std::vector<std::filesystem::path>& dropped);

// The frame's update. Before the result of an operation that held the window is shown, the
// presses given meanwhile are dropped: what is given in answer to the result must stay. True
// when the update held the window, for the screen reader's requests to be dropped alike.
bool update_answering(AppState& state, const Ui& ui, ImGuiContext& context);

// The window's icon, set after the first frame, which need not wait for it.
class WindowIcon {
  public:
    void after_frame(GLFWwindow* window);

  private:
    bool set_ = false;
};

}  // namespace app
