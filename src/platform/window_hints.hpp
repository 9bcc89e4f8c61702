// The GLFW hints of the program's window, shared with the bare window it is timed against.
#pragma once

#include <GLFW/glfw3.h>

namespace platform {

// An OpenGL 3.0 context with no depth, stencil or multisampling; the window is sized in points
// and scaled with the monitor.
inline void hint_window() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
}

}  // namespace platform
