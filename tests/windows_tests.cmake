# The Windows executables' own checks, run under Wine in the build tree's prefix.

# The prefix is made once before any program runs, and Wine's server is kept up between the
# programs (each start would otherwise pay for a new one) and stopped at the end.
set(_lq_wineserver "WINEPREFIX='${LQ_WINEPREFIX}' '${LQ_WINESERVER}'")
# Whatever stays up must not hold CTest's output pipe, or the test would never end.
add_test(NAME wine.start
         COMMAND sh -c "exec </dev/null >/dev/null 2>&1; ${_lq_wineserver} -k; ${_lq_wineserver} -w; ${_lq_wineserver} -p && '${LQ_WINE_RUN}' wineboot --init")
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 120)
add_test(NAME wine.stop COMMAND sh -c "${_lq_wineserver} -k; exit 0")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows)

# Files hidden by one system's lumenquill-cli are revealed by the other's. The Linux program is
# a Linux build tree's (LQ_LINUX_CLI); without one the check is skipped.
set(LQ_LINUX_CLI "${CMAKE_SOURCE_DIR}/build/release/src/lumenquill-cli" CACHE FILEPATH
    "A Linux build's lumenquill-cli, for the cross-system check")
find_program(LQ_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME windows.cross_cli
         COMMAND ${LQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cross_cli_test.py
                 ${LQ_WINE_RUN} $<TARGET_FILE:lumenquill-cli> ${LQ_LINUX_CLI}
                 ${CMAKE_CURRENT_BINARY_DIR}/cross_cli)
set_tests_properties(windows.cross_cli PROPERTIES LABELS windows FIXTURES_REQUIRED wine TIMEOUT 600)

# --help and --version of the window program, which has no console of its own.
add_test(NAME windows.window_arguments
         COMMAND ${LQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_arguments_test.py
                 $<TARGET_FILE:lumenquill> ${PROJECT_VERSION} ${LQ_WINE_RUN})
set_tests_properties(windows.window_arguments PROPERTIES LABELS windows FIXTURES_REQUIRED wine)

# The resources, read back from the executables as Windows would see them, and the hardening of
# the executables and of the libraries in them.
add_test(NAME windows.resources
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/check_resources.sh ${PROJECT_VERSION}
                 ${LQ_WIN_DEPS_PREFIX}/lib $<TARGET_FILE:lumenquill> $<TARGET_FILE:lumenquill-cli>)
set_tests_properties(windows.resources PROPERTIES LABELS windows)

# The window program under Wine in Xvfb; what it writes is revealed by the Linux program.
add_test(NAME windows.window
         COMMAND ${LQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine_window_test.py
                 ${LQ_WINE_RUN} $<TARGET_FILE:lumenquill> ${LQ_LINUX_CLI}
                 ${CMAKE_CURRENT_BINARY_DIR}/wine_window $<TARGET_FILE:lumenquill-probed>)
set_tests_properties(windows.window PROPERTIES LABELS "windows;gui" FIXTURES_REQUIRED wine TIMEOUT 300)
# lumenquill-cli in a Wine console of its own: code pages put back also after Ctrl-C, Polish
# output whole, a double click's console kept open.
add_executable(console_code_page_probe e2e/console_code_page_probe.cpp)
target_link_libraries(console_code_page_probe PRIVATE shell32 lq_warnings)
add_test(NAME windows.console
         COMMAND ${LQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine_console_test.py
                 ${LQ_WINE_RUN} $<TARGET_FILE:lumenquill-cli> $<TARGET_FILE:console_code_page_probe>
                 ${CMAKE_CURRENT_BINARY_DIR}/wine_console $<TARGET_FILE:lumenquill-cli-probed>)
set_tests_properties(windows.console PROPERTIES LABELS "windows;gui" TIMEOUT 300)

# The installer in a fresh prefix of its own: install, start, uninstall; then the wizard walked
# to its finish page, whose text the probe measures.
add_executable(installer_page_probe e2e/installer_page_probe.cpp)
target_link_libraries(installer_page_probe PRIVATE shell32 user32 gdi32 lq_warnings)
set(_lq_release "${CMAKE_BINARY_DIR}/lumenquill-${PROJECT_VERSION}-windows")
add_test(NAME windows.installer
         COMMAND ${LQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wine_installer_test.py
                 ${LQ_WINE_RUN} ${_lq_release}-setup.exe ${_lq_release}.zip ${PROJECT_VERSION}
                 ${CMAKE_CURRENT_BINARY_DIR}/wine_installer $<TARGET_FILE:installer_page_probe>)
set_tests_properties(windows.installer PROPERTIES LABELS "windows;gui" TIMEOUT 600)
if(NOT EXISTS "${LQ_LINUX_CLI}")
  set_tests_properties(windows.cross_cli windows.window PROPERTIES DISABLED ON)
endif()

lq_add_test(win_file_dialog_test LABEL unit SOURCES win_file_dialog_test.cpp LIBS lq_win_dialog)
lq_add_test(long_path_test LABEL unit SOURCES long_path_test.cpp LIBS lq_image_files)
lq_add_test(utf16_test LABEL unit SOURCES utf16_test.cpp LIBS lq_base)
