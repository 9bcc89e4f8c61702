# The Windows build's own set-up, when cross-building with cmake/mingw-w64.cmake: the target's
# libraries built from Debian's source tarballs into the build tree, and Wine to run what we build.

# Build trees under build/ share one verified download folder.
cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH _lq_build_parent)
if(_lq_build_parent STREQUAL "${CMAKE_SOURCE_DIR}/build")
  set(_lq_win_downloads "${CMAKE_SOURCE_DIR}/build/_downloads/windows")
else()
  set(_lq_win_downloads "${CMAKE_BINARY_DIR}/_deps/downloads")
endif()
# Another tree's prefix may be named instead, as the second build of the reproducibility check does.
set(LQ_WIN_DEPS_PREFIX "${CMAKE_BINARY_DIR}/_deps/prefix" CACHE PATH "The Windows libraries' prefix")
set(_lq_deps_script "${CMAKE_SOURCE_DIR}/scripts/build_win_deps.sh")
# Each library is built once; its stamp in the prefix makes later configures skip it.
execute_process(
  COMMAND bash "${_lq_deps_script}" "${LQ_WIN_DEPS_PREFIX}" "${_lq_win_downloads}"
          "${CMAKE_BINARY_DIR}/_deps/work"
  RESULT_VARIABLE _lq_deps_result)
if(NOT _lq_deps_result EQUAL 0)
  message(FATAL_ERROR "Building the Windows libraries failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lq_deps_script}"
                                                               "${CMAKE_SOURCE_DIR}/scripts/debian_source.sh")

# Static archives only: MinGW's import libraries (libz.dll.a) would make the programs need DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
list(APPEND CMAKE_FIND_ROOT_PATH "${LQ_WIN_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${LQ_WIN_DEPS_PREFIX}")
# pkg-config must see the target's libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${LQ_WIN_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Wine runs the tests with a prefix of its own inside the build tree, quietly, without asking
# to install Mono or Gecko.
find_program(LQ_WINE wine REQUIRED)
find_program(LQ_WINESERVER wineserver REQUIRED)
set(LQ_WINEPREFIX "${CMAKE_BINARY_DIR}/wine")
set(LQ_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run.sh")
file(CONFIGURE OUTPUT "${LQ_WINE_RUN}" @ONLY CONTENT [=[#!/bin/sh
# Runs a Windows program under Wine in this build tree's prefix (or in LQ_WINEPREFIX).
export WINEPREFIX="${LQ_WINEPREFIX:-@LQ_WINEPREFIX@}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
exec "@LQ_WINE@" "$@"
]=])
file(CHMOD "${LQ_WINE_RUN}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LQ_WINE_RUN}")

# The icon group, made from the artwork at build time by our own tool under Wine.
set(LQ_WIN_ICO "${CMAKE_BINARY_DIR}/lumenquill.ico")
add_custom_command(
  OUTPUT "${LQ_WIN_ICO}"
  COMMAND "${LQ_WINE_RUN}" "$<TARGET_FILE:lumenquill-make-ico>" "${CMAKE_SOURCE_DIR}/assets/icon.png"
          "${LQ_WIN_ICO}"
  DEPENDS lumenquill-make-ico "${CMAKE_SOURCE_DIR}/assets/icon.png"
  COMMENT "Making the icon group"
  VERBATIM)
add_custom_target(lq_win_icon DEPENDS "${LQ_WIN_ICO}")

# The manifest and the version record carry project()'s version.
set(LQ_WIN_MANIFEST "${CMAKE_BINARY_DIR}/lumenquill.manifest")
configure_file("${CMAKE_SOURCE_DIR}/src/app/window/windows/lumenquill.manifest.in" "${LQ_WIN_MANIFEST}" @ONLY)

# Gives an executable the icon group, the version record with its file description, and the
# manifest.
function(lq_win_resources target description)
  set(LQ_RC_NAME "${target}")
  set(LQ_RC_DESCRIPTION "${description}")
  set(LQ_RC_FILE "${target}.exe")
  set(LQ_RC_ICO "${LQ_WIN_ICO}")
  set(LQ_RC_MANIFEST "${LQ_WIN_MANIFEST}")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
  configure_file("${CMAKE_SOURCE_DIR}/src/app/window/windows/resources.rc.in" "${_rc}" @ONLY)
  set_source_files_properties("${_rc}" PROPERTIES OBJECT_DEPENDS "${LQ_WIN_ICO};${LQ_RC_MANIFEST}")
  target_sources(${target} PRIVATE "${_rc}")
  add_dependencies(${target} lq_win_icon)
endfunction()

# Symbols only make the release executables larger.
add_link_options($<$<CONFIG:Release>:-s>)
# Address space randomisation with 64-bit entropy and no-execute data, said rather than left to
# the linker's defaults; no time stamp in the header, so two builds of one commit are the same
# bytes.
add_link_options(LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va
                 LINKER:--no-insert-timestamp)

# The release: both executables with the README, Lumenquill's licence, the notices and the
# licences of everything compiled into them, laid out once (cmake/windows_release.cmake) and
# shipped twice, as the portable zip and as the installer (dist/windows/lumenquill.nsi).
find_program(LQ_MAKENSIS makensis REQUIRED)
find_program(LQ_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
function(lq_win_release_zip)
  set(_name "lumenquill-${PROJECT_VERSION}-windows")
  set(_stage "${CMAKE_BINARY_DIR}/zip/${_name}")
  set(_zip "${CMAKE_BINARY_DIR}/${_name}.zip")
  set(_script "${CMAKE_SOURCE_DIR}/cmake/windows_release.cmake")
  file(GLOB _texts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/dist/windows/licences/*.txt"
       "${CMAKE_SOURCE_DIR}/po/*.po")
  add_custom_command(
    OUTPUT "${_zip}" "${_stage}.files.nsh" "${_stage}.texts.nsh"
    COMMAND "${CMAKE_COMMAND}" "-DSTAGE=${_stage}" "-DWINDOW_EXE=$<TARGET_FILE:lumenquill>"
            "-DCLI_EXE=$<TARGET_FILE:lumenquill-cli>" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "-DDEPS_LICENCES=${LQ_WIN_DEPS_PREFIX}/share/licences"
            "-DIMGUI_LICENCE=${LQ_IMGUI_SOURCE_DIR}/LICENSE.txt" "-DVERSION=${PROJECT_VERSION}"
            "-DRELEASE_DATE=${LQ_RELEASE_DATE}" "-DZIP=${_zip}"
            "-DPYTHON=${LQ_PYTHON}" -P "${_script}"
    DEPENDS lumenquill lumenquill-cli "${_script}" "${CMAKE_SOURCE_DIR}/dist/windows/release_texts.py"
            "${CMAKE_SOURCE_DIR}/cmake/windows_texts.py" "${CMAKE_SOURCE_DIR}/cmake/po_file.py"
            "${CMAKE_SOURCE_DIR}/dist/windows/pack_zip.py"
            "${CMAKE_SOURCE_DIR}/dist/NOTICE.txt" "${CMAKE_SOURCE_DIR}/LICENSE" ${_texts}
    COMMENT "Packing ${_name}.zip"
    VERBATIM)
  add_custom_target(windows_zip ALL DEPENDS "${_zip}")

  set(_installer "${CMAKE_BINARY_DIR}/${_name}-setup.exe")
  set(_nsi "${CMAKE_SOURCE_DIR}/dist/windows/lumenquill.nsi")
  add_custom_command(
    OUTPUT "${_installer}"
    COMMAND "${LQ_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DVERSION=${PROJECT_VERSION}"
            "-DSTAGE=${_stage}" "-DFILES=${_stage}.files.nsh" "-DTEXTS=${_stage}.texts.nsh"
            "-DICON=${LQ_WIN_ICO}"
            "-DOUTFILE=${_installer}" "${_nsi}"
    DEPENDS "${_zip}" "${_nsi}" "${LQ_WIN_ICO}"
    COMMENT "Making ${_name}-setup.exe"
    VERBATIM)
  add_custom_target(windows_installer ALL DEPENDS "${_installer}")
endfunction()
