// The floor for the window's start-up: a GLFW + OpenGL 3 window with the program's hints that
// clears to the header's fill once and then waits, so both are timed to the same pixel.
#include <GLFW/glfw3.h>

#include <cstdio>

#include "platform/window_hints.hpp"

int main() {
    if (glfwInit() == GLFW_FALSE) {
        std::fputs("Error: cannot initialise the window system\n", stderr);
        return 1;
    }
    platform::hint_window();
    GLFWwindow* window = glfwCreateWindow(1200, 760, "Lumenquill bare", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        std::fputs("Error: cannot create the window\n", stderr);
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        int w = 0;
        int h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(19.0F / 255.0F, 34.0F / 255.0F, 71.0F / 255.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwWaitEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
