# Built-in fonts and the icon, compiled into the program from Debian's packages at build time.
# Targets: lq_fonts (raw embedded bytes, app/embedded_fonts.hpp), lq_font_finder (installed
# fonts), lq_font_plan (which font draws which character), lq_font_faces (the font files in
# FreeType) and lq_app_fonts (the atlas, the only one on Dear ImGui).

function(_lq_find_font var description package)
  find_file(${var} NAMES ${ARGN}
    PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/truetype/ancient-scripts
          /usr/share/fonts/truetype/symbola /usr/share/fonts/TTF /usr/share/fonts/dejavu
    NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "${description} not found; install ${package} (bash scripts/setup.sh)")
  endif()
endfunction()

_lq_find_font(LQ_FONT_DEJAVU_SANS "DejaVu Sans" fonts-dejavu-core DejaVuSans.ttf)
_lq_find_font(LQ_FONT_DEJAVU_SANS_BOLD "DejaVu Sans Bold" fonts-dejavu-core DejaVuSans-Bold.ttf)
_lq_find_font(LQ_FONT_DEJAVU_SANS_MONO "DejaVu Sans Mono" fonts-dejavu-core DejaVuSansMono.ttf)
_lq_find_font(LQ_FONT_SYMBOLA "Symbola" fonts-symbola Symbola_hint.ttf Symbola.ttf)

# Debian's python3-fonttools installs the module but no pyftsubset command, and the first
# python3 on PATH may be another interpreter without it: take the first one that has it.
set(LQ_FONTTOOLS_PYTHON "" CACHE FILEPATH "Python 3 interpreter with fontTools")
if(NOT LQ_FONTTOOLS_PYTHON)
  find_program(LQ_PATH_PYTHON3 python3)
  foreach(_candidate IN ITEMS "${LQ_PATH_PYTHON3}" /usr/bin/python3)
    if(NOT _candidate OR NOT EXISTS "${_candidate}")
      continue()
    endif()
    execute_process(COMMAND "${_candidate}" -c "import fontTools.subset"
      RESULT_VARIABLE _lq_has_fonttools OUTPUT_QUIET ERROR_QUIET)
    if(_lq_has_fonttools EQUAL 0)
      set(LQ_FONTTOOLS_PYTHON "${_candidate}" CACHE FILEPATH "Python 3 interpreter with fontTools" FORCE)
      break()
    endif()
  endforeach()
  if(NOT LQ_FONTTOOLS_PYTHON)
    message(FATAL_ERROR "No python3 with fontTools; install python3-fonttools (bash scripts/setup.sh)")
  endif()
endif()
message(STATUS "Fonts: ${LQ_FONT_DEJAVU_SANS}, ${LQ_FONT_SYMBOLA}; fontTools via ${LQ_FONTTOOLS_PYTHON}")

# Of the symbols the window draws, DejaVu Sans Mono lacks ℹ (U+2139) and no DejaVu face has
# ❌ (U+274C); everything else is in DejaVu. Symbola is 2 MB, so only these two glyphs go in.
set(LQ_SYMBOL_CODEPOINTS "U+2139,U+274C")
set(_lq_symbols_ttf "${CMAKE_BINARY_DIR}/fonts/symbols.ttf")
add_custom_command(
  OUTPUT "${_lq_symbols_ttf}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/fonts"
  COMMAND "${LQ_FONTTOOLS_PYTHON}" -m fontTools.subset "${LQ_FONT_SYMBOLA}"
    "--unicodes=${LQ_SYMBOL_CODEPOINTS}" "--output-file=${_lq_symbols_ttf}"
  DEPENDS "${LQ_FONT_SYMBOLA}"
  COMMENT "Cutting the symbol subset out of Symbola"
  VERBATIM)

add_library(lq_fonts STATIC "${CMAKE_SOURCE_DIR}/src/app/embedded_fonts.cpp")
target_include_directories(lq_fonts PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lq_fonts PRIVATE lq_warnings)
lq_embed_files(TARGET lq_fonts OUTPUT_HEADER lq_fonts_data.hpp NAMESPACE lq_fonts_data
  FILES dejavu_sans=${LQ_FONT_DEJAVU_SANS}
        dejavu_sans_bold=${LQ_FONT_DEJAVU_SANS_BOLD}
        dejavu_sans_mono=${LQ_FONT_DEJAVU_SANS_MONO}
        symbols=${_lq_symbols_ttf}
        icon_png=${CMAKE_SOURCE_DIR}/assets/icon.png)

# The characters of the program's own texts, baked into the atlas at start: every character
# beyond ASCII in the sources, so a new text brings its glyphs along.
file(GLOB_RECURSE _lq_text_sources CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.hpp")
set(_lq_ui_glyphs "${CMAKE_BINARY_DIR}/generated/ui_glyphs.inc")
add_custom_command(
  OUTPUT "${_lq_ui_glyphs}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND "${LQ_FONTTOOLS_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/ui_glyphs.py" "${_lq_ui_glyphs}"
    ${_lq_text_sources}
  DEPENDS "${CMAKE_SOURCE_DIR}/cmake/ui_glyphs.py" ${_lq_text_sources}
  COMMENT "Listing the characters of the program's texts"
  VERBATIM)

# Installed fonts for the characters the built-in ones lack: fontconfig on Linux, the fonts
# folder on Windows.
add_library(lq_font_finder STATIC "${CMAKE_SOURCE_DIR}/src/platform/folder_font_finder.cpp")
target_include_directories(lq_font_finder PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lq_font_finder PRIVATE Freetype::Freetype lq_warnings)
if(NOT WIN32)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  target_sources(lq_font_finder PRIVATE "${CMAKE_SOURCE_DIR}/src/platform/fontconfig_font_finder.cpp")
  target_link_libraries(lq_font_finder PRIVATE PkgConfig::FONTCONFIG)
endif()

# Which font draws which character of each face and size, and the bake sizes: pure, with
# neither Dear ImGui nor FreeType.
add_library(lq_font_plan STATIC "${CMAKE_SOURCE_DIR}/src/app/font_plan.cpp")
target_include_directories(lq_font_plan PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lq_font_plan PUBLIC lq_font_finder PRIVATE lq_warnings)

# The font files opened in FreeType, as owned handles: built-in, system and installed faces.
add_library(lq_font_faces STATIC "${CMAKE_SOURCE_DIR}/src/app/font_faces.cpp"
                                 "${CMAKE_SOURCE_DIR}/src/app/font_files.cpp")
target_include_directories(lq_font_faces PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(lq_font_faces PUBLIC lq_font_plan PRIVATE Freetype::Freetype lq_fonts lq_warnings)

# The fonts of the type scale in a Dear ImGui atlas.
add_library(lq_app_fonts STATIC "${CMAKE_SOURCE_DIR}/src/app/font_atlas.cpp" "${_lq_ui_glyphs}")
target_include_directories(lq_app_fonts PUBLIC "${CMAKE_SOURCE_DIR}/src"
  PRIVATE "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(lq_app_fonts PUBLIC lq_imgui lq_font_plan lq_font_finder
                                   PRIVATE lq_font_faces lq_warnings)
