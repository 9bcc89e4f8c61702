# Built-in fonts and the icon, compiled into the program from Debian's packages at build time:
# where the fonts are, and lq_font_sources(), which the folder defining the font targets calls
# to make the symbol subset and the list of the program's characters.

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

# Custom commands belong to the folder whose targets use their output, so this is a macro:
# it sets LQ_SYMBOLS_TTF and LQ_UI_GLYPHS in the caller's scope.
macro(lq_font_sources)
  # Of the symbols the window draws, DejaVu Sans Mono lacks ℹ (U+2139) and no DejaVu face has
  # ❌ (U+274C); everything else is in DejaVu. Symbola is 2 MB, so only these two glyphs go in.
  set(LQ_SYMBOL_CODEPOINTS "U+2139,U+274C")
  set(LQ_SYMBOLS_TTF "${CMAKE_BINARY_DIR}/fonts/symbols.ttf")
  add_custom_command(
    OUTPUT "${LQ_SYMBOLS_TTF}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/fonts"
    COMMAND "${LQ_FONTTOOLS_PYTHON}" -m fontTools.subset "${LQ_FONT_SYMBOLA}"
      "--unicodes=${LQ_SYMBOL_CODEPOINTS}" "--output-file=${LQ_SYMBOLS_TTF}"
    DEPENDS "${LQ_FONT_SYMBOLA}"
    COMMENT "Cutting the symbol subset out of Symbola"
    VERBATIM)

  # The characters of the program's own texts, baked into the atlas at start: every character
  # beyond ASCII in the sources and the catalogues, so a new text brings its glyphs along.
  file(GLOB_RECURSE _lq_text_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.hpp" "${CMAKE_SOURCE_DIR}/po/*.po")
  set(LQ_UI_GLYPHS "${CMAKE_BINARY_DIR}/generated/ui_glyphs.inc")
  add_custom_command(
    OUTPUT "${LQ_UI_GLYPHS}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated"
    COMMAND "${LQ_FONTTOOLS_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/ui_glyphs.py" "${LQ_UI_GLYPHS}"
      ${_lq_text_sources}
    DEPENDS "${CMAKE_SOURCE_DIR}/cmake/ui_glyphs.py" "${CMAKE_SOURCE_DIR}/cmake/generated_file.py"
            ${_lq_text_sources}
    COMMENT "Listing the characters of the program's texts"
    VERBATIM)
endmacro()
