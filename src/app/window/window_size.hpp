// The window's size on a given screen: what the pages are laid out for, within the monitor's
// work area, so that no part of a new window starts off-screen.
#pragma once

namespace app {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct WindowSizes {
    PixelSize first;  // the size it opens with
    PixelSize least;  // the smallest a person can make it
};

// scale: pixels per point; room: the work area less the window's frame, in pixels (zero where
// unknown). A least size that does not fit gives way, and the pages scroll instead.
[[nodiscard]] WindowSizes window_sizes(float scale, PixelSize room);

}  // namespace app
