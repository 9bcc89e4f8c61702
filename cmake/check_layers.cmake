# Fails when a source file under src/ includes a header from a folder its own folder may not
# use. A folder is a layer; each may include only the folders listed for it below, and none
# may include anything above it. Run at build time: -DSOURCE_DIR=<src> -DSTAMP=<file>.
cmake_minimum_required(VERSION 3.25)

set(LQ_LAYERS
  "base:"
  "text:"
  "crypto:base"
  "stego_codec:base,text,crypto"
  "files:base,text"
  "ops:base,text,crypto,stego_codec,files"
  "catalogue:base,text,crypto,stego_codec,files,ops"
  "platform:base"
  "cli:base,text,crypto,stego_codec,files,ops,catalogue"
  "app:base,text,crypto,stego_codec,files,ops,catalogue,platform")

set(_folders "")
foreach(_layer IN LISTS LQ_LAYERS)
  string(REGEX REPLACE "[:,]" ";" _pair "${_layer}")
  list(GET _pair 0 _folder)
  list(APPEND _folders "${_folder}")
  list(LENGTH _pair _n)
  if(_n GREATER 1)
    list(SUBLIST _pair 1 -1 _allowed)
  else()
    set(_allowed "")
  endif()
  set(_allowed_${_folder} ${_allowed})
endforeach()

set(_violations "")
file(GLOB _entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(_entry IN LISTS _entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${_entry}" AND NOT _entry IN_LIST _folders)
    list(APPEND _violations "src/${_entry}/ is no known layer; give it its place in cmake/check_layers.cmake")
  endif()
endforeach()

foreach(_folder IN LISTS _folders)
  file(GLOB_RECURSE _sources "${SOURCE_DIR}/${_folder}/*.cpp" "${SOURCE_DIR}/${_folder}/*.hpp"
       "${SOURCE_DIR}/${_folder}/*.inc")
  foreach(_source IN LISTS _sources)
    file(STRINGS "${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "\"([^\"/]+)/" _m "${_line}")
      set(_used "${CMAKE_MATCH_1}")
      if(_used STREQUAL _folder OR NOT _used IN_LIST _folders)
        continue()
      endif()
      if(NOT _used IN_LIST _allowed_${_folder})
        file(RELATIVE_PATH _rel "${SOURCE_DIR}/.." "${_source}")
        list(APPEND _violations "${_rel}: ${_folder}/ may not include ${_used}/ (${_line})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_violations)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "Layer rule broken:\n  ${_text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
