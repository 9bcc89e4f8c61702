# The committed icon is what the artwork's generator draws at 256 pixels, so the icon theme's
# smaller sizes, drawn at build time, show the same picture.
set(_drawn "${CMAKE_CURRENT_BINARY_DIR}/icon_artwork_256.png")
execute_process(COMMAND "${MAKE_ICON}" "${_drawn}" 256 RESULT_VARIABLE _status OUTPUT_QUIET)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "lumenquill-make-icon failed: ${_status}")
endif()
file(SHA256 "${_drawn}" _got)
file(SHA256 "${EXPECTED}" _want)
file(REMOVE "${_drawn}")
if(NOT _got STREQUAL _want)
  message(FATAL_ERROR "assets/icon.png differs from what lumenquill-make-icon draws at 256 px")
endif()
