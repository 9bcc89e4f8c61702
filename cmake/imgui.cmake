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

# Dear ImGui's core as target `name`. With TEST_ENGINE its item hooks are compiled in
# (IMGUI_ENABLE_TEST_ENGINE), so the headless UI tests can find widgets by label; the hooks
# themselves are the tests' own. The program's build has none.
# Square roots are exact (IMGUI_DISABLE_SSE): the SSE reciprocal root the toolkit uses otherwise
# has processor-specific low bits, so the same frame would draw differently on different
# machines. SSE_RSQRT builds that approximate variant, for running the layout tests in both.
function(lq_add_imgui name)
  cmake_parse_arguments(ARG "TEST_ENGINE;SSE_RSQRT" "" "" ${ARGN})
  add_library(${name} STATIC
    ${LQ_IMGUI_SOURCE_DIR}/imgui.cpp
    ${LQ_IMGUI_SOURCE_DIR}/imgui_draw.cpp
    ${LQ_IMGUI_SOURCE_DIR}/imgui_tables.cpp
    ${LQ_IMGUI_SOURCE_DIR}/imgui_widgets.cpp
    ${LQ_IMGUI_SOURCE_DIR}/misc/freetype/imgui_freetype.cpp
    ${LQ_IMGUI_SOURCE_DIR}/misc/cpp/imgui_stdlib.cpp)
  # Every user must see the same ImWchar width and API as the library, hence PUBLIC.
  target_compile_definitions(${name} PUBLIC
    IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS
    $<$<BOOL:${ARG_TEST_ENGINE}>:IMGUI_ENABLE_TEST_ENGINE>
    $<$<NOT:$<BOOL:${ARG_SSE_RSQRT}>>:IMGUI_DISABLE_SSE>)
  # SYSTEM: our warning flags are for our code, not for Dear ImGui's headers.
  target_include_directories(${name} SYSTEM PUBLIC
    ${LQ_IMGUI_SOURCE_DIR} ${LQ_IMGUI_SOURCE_DIR}/backends)
  target_link_libraries(${name} PUBLIC Freetype::Freetype)
  if(WIN32)
    # The default input-method hooks of Dear ImGui call imm32; the static FreeType needs zlib.
    find_package(ZLIB REQUIRED)
    target_link_libraries(${name} PUBLIC imm32 ZLIB::ZLIB)
  endif()
  # Its own sources are not ours to fix; keep their warnings out of our build logs.
  target_compile_options(${name} PRIVATE -w)
endfunction()

lq_add_imgui(lq_imgui)
# The headless UI tests' build, with the item hooks; see LQ_WINDOW_TEST_LIBRARIES.
set(LQ_WINDOW_TEST_LIBRARIES OFF)
if(LQ_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  set(LQ_WINDOW_TEST_LIBRARIES ON)
  lq_add_imgui(lq_imgui_probed TEST_ENGINE)
  lq_add_imgui(lq_imgui_probed_sse_rsqrt TEST_ENGINE SSE_RSQRT)
endif()

# The OpenGL 3 backend loads GL functions itself (imgui_impl_opengl3_loader.h), via dlopen.
add_library(lq_imgui_glfw_gl3 STATIC
  ${LQ_IMGUI_SOURCE_DIR}/backends/imgui_impl_glfw.cpp
  ${LQ_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
target_link_libraries(lq_imgui_glfw_gl3 PUBLIC lq_imgui PkgConfig::GLFW3 OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(lq_imgui_glfw_gl3 PRIVATE -w)
