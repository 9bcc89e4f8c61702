// The floor for the window's start-up and idle memory: a GLFW + OpenGL 3 window with the
// program's hints that clears to the header's fill once and then waits, so both are timed to the
// same pixel. With --toolkit it also draws one empty frame of the toolkit (its default font, its
// shaders), the floor for any window drawn with it: on a software renderer compiling the first
// shader costs memory a window that only clears never pays.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <cstring>

#include "platform/window_hints.hpp"

int main(int argc, char** argv) {
    const bool toolkit = argc == 2 && std::strcmp(argv[1], "--toolkit") == 0;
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
    if (toolkit) {
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 130");
    }
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        int w = 0;
        int h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(19.0F / 255.0F, 34.0F / 255.0F, 71.0F / 255.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        if (toolkit) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            ImGui::GetForegroundDrawList()->AddText({40.0F, 40.0F}, IM_COL32_WHITE, "Lumenquill");
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        glfwSwapBuffers(window);
        glfwWaitEvents();
    }
    if (toolkit) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
