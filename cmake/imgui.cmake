# Dear ImGui 1.90.1 built by us: 32-bit ImWchar (so emoji survive editing) and FreeType glyphs.
# Targets: lq_imgui (core + std::string helpers) and lq_imgui_glfw_gl3 (GLFW window, OpenGL 3 renderer).

set(LQ_IMGUI_DIR "" CACHE PATH
  "Local Dear ImGui 1.90 folder; when empty, Debian's imgui 1.90.1 source is fetched into the build tree")

if(LQ_IMGUI_DIR)
  set(LQ_IMGUI_SOURCE_DIR "${LQ_IMGUI_DIR}")
else()
  set(LQ_IMGUI_SOURCE_DIR "${CMAKE_BINARY_DIR}/_deps/imgui")
  # Build trees under build/ (one per preset) share one verified download.
  cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH _lq_build_parent)
  if(_lq_build_parent STREQUAL "${CMAKE_SOURCE_DIR}/build")
    set(_lq_imgui_download "${CMAKE_SOURCE_DIR}/build/_downloads/imgui")
  else()
    set(_lq_imgui_download "${CMAKE_BINARY_DIR}/_deps/imgui-download")
  endif()
  set(_lq_fetch_script "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch_imgui.sh")
  execute_process(
    COMMAND bash "${_lq_fetch_script}" "${LQ_IMGUI_SOURCE_DIR}" "${_lq_imgui_download}"
    RESULT_VARIABLE _lq_fetch_result)
  if(NOT _lq_fetch_result EQUAL 0)
    message(FATAL_ERROR "Fetching Dear ImGui failed; pass -DLQ_IMGUI_DIR=<Dear ImGui 1.90 folder> instead")
  endif()
  # A new pin in the script must reach every build tree.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lq_fetch_script}")
endif()

set(_lq_imgui_header "${LQ_IMGUI_SOURCE_DIR}/imgui.h")
if(NOT EXISTS "${_lq_imgui_header}")
  message(FATAL_ERROR "No imgui.h in ${LQ_IMGUI_SOURCE_DIR}")
endif()
file(STRINGS "${_lq_imgui_header}" _lq_imgui_version_line REGEX "^#define IMGUI_VERSION_NUM ")
string(REGEX MATCH "[0-9]+" _lq_imgui_version_num "${_lq_imgui_version_line}")
if(NOT _lq_imgui_version_num OR _lq_imgui_version_num LESS 19000 OR _lq_imgui_version_num GREATER_EQUAL 19100)
  message(FATAL_ERROR "${LQ_IMGUI_SOURCE_DIR} holds Dear ImGui '${_lq_imgui_version_num}', need 1.90.x")
endif()
message(STATUS "Dear ImGui ${_lq_imgui_version_num}: ${LQ_IMGUI_SOURCE_DIR}")

find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET GLOBAL glfw3>=3.3)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)

add_library(lq_imgui STATIC
  ${LQ_IMGUI_SOURCE_DIR}/imgui.cpp
  ${LQ_IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${LQ_IMGUI_SOURCE_DIR}/imgui_tables.cpp
  ${LQ_IMGUI_SOURCE_DIR}/imgui_widgets.cpp
  ${LQ_IMGUI_SOURCE_DIR}/misc/freetype/imgui_freetype.cpp
  ${LQ_IMGUI_SOURCE_DIR}/misc/cpp/imgui_stdlib.cpp)
# Every user must see the same ImWchar width and API as the library, hence PUBLIC.
# IMGUI_ENABLE_TEST_ENGINE: item hooks, off unless a test switches them on, let the headless UI
# tests find widgets by label; the program gets the no-op hooks of item_hooks.cpp.
target_compile_definitions(lq_imgui PUBLIC
  IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS IMGUI_ENABLE_TEST_ENGINE)
target_sources(lq_imgui PRIVATE ${CMAKE_SOURCE_DIR}/src/app/item_hooks.cpp)
# SYSTEM: our warning flags are for our code, not for Dear ImGui's headers.
target_include_directories(lq_imgui SYSTEM PUBLIC
  ${LQ_IMGUI_SOURCE_DIR} ${LQ_IMGUI_SOURCE_DIR}/backends)
target_link_libraries(lq_imgui PUBLIC Freetype::Freetype)
if(WIN32)
  # The default input-method hooks of Dear ImGui call imm32; the static FreeType needs zlib.
  find_package(ZLIB REQUIRED)
  target_link_libraries(lq_imgui PUBLIC imm32 ZLIB::ZLIB)
endif()
# Its own sources are not ours to fix; keep their warnings out of our build logs.
target_compile_options(lq_imgui PRIVATE -w)

# The OpenGL 3 backend loads GL functions itself (imgui_impl_opengl3_loader.h), via dlopen.
add_library(lq_imgui_glfw_gl3 STATIC
  ${LQ_IMGUI_SOURCE_DIR}/backends/imgui_impl_glfw.cpp
  ${LQ_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
target_link_libraries(lq_imgui_glfw_gl3 PUBLIC lq_imgui PkgConfig::GLFW3 OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(lq_imgui_glfw_gl3 PRIVATE -w)
