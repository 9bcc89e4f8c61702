# Fails when a source file under src/ includes a header from a folder its own folder may not
# use. A folder is a layer (a sub-folder such as app/ui is a layer of its own, with its own
# target); each may include only the layers listed for it below, which are the layers its
# target links. Run at build time: -DSOURCE_DIR=<src> -DSTAMP=<file>.
cmake_minimum_required(VERSION 3.25)

set(LQ_LAYERS
  "base:"
  "text:"
  "crypto:base"
  "stego_codec:base,text,crypto"
  "files/disk:base,text"
  "files/read:base,text,files/disk"
  "files/write:base"
  "files/output:base,files/disk,files/read,files/write"
  "ops:base,text,crypto,stego_codec,files/disk,files/read,files/write,files/output"
  "access:base"
  "catalogue:base,text,crypto,stego_codec,files/disk,files/read,files/write,files/output,ops"
  "platform:base,access"
  "cli:base,text,crypto,stego_codec,files/disk,files/read,files/write,files/output,ops,catalogue"
  "app/state:base,crypto,stego_codec,files/read,catalogue,platform"
  "app/workflows:base,text,crypto,stego_codec,files/disk,files/read,files/write,files/output,ops,catalogue,platform,app/state"
  "app/fonts:platform"
  "app/ui:base,access,platform,stego_codec,app/state,app/fonts"
  "app/pages:base,access,text,stego_codec,files/read,platform,app/state,app/workflows,app/fonts,app/ui"
  "app/window:base,access,files/read,platform,app/state,app/workflows,app/fonts,app/ui,app/pages")

set(_layers "")
foreach(_layer IN LISTS LQ_LAYERS)
  string(REGEX REPLACE "[:,]" ";" _pair "${_layer}")
  list(GET _pair 0 _name)
  list(APPEND _layers "${_name}")
  list(LENGTH _pair _n)
  if(_n GREATER 1)
    list(SUBLIST _pair 1 -1 _allowed)
  else()
    set(_allowed "")
  endif()
  string(REPLACE "/" "__" _key "${_name}")
  set(_allowed_${_key} ${_allowed})
endforeach()

# The deepest layer a path inside src/ lies in ("app/ui/widgets.hpp" -> "app/ui"), or "" when
# it lies in none.
function(lq_layer_of path out)
  set(_best "")
  foreach(_name IN LISTS _layers)
    string(LENGTH "${_name}" _len)
    string(LENGTH "${_best}" _best_len)
    if(_len GREATER _best_len)
      string(FIND "${path}" "${_name}/" _at)
      if(_at EQUAL 0)
        set(_best "${_name}")
      endif()
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

set(_violations "")
# Every folder holding sources is a known layer, so a new folder cannot slip past the rule.
file(GLOB_RECURSE _all RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp"
     "${SOURCE_DIR}/*.inc")
set(_seen "")
foreach(_source IN LISTS _all)
  get_filename_component(_dir "${_source}" DIRECTORY)
  if(_dir IN_LIST _seen)
    continue()
  endif()
  list(APPEND _seen "${_dir}")
  if(NOT _dir IN_LIST _layers)
    list(APPEND _violations "src/${_dir}/ is no known layer; give it its place in cmake/check_layers.cmake")
  endif()
endforeach()

foreach(_source IN LISTS _all)
  get_filename_component(_folder "${_source}" DIRECTORY)
  if(NOT _folder IN_LIST _layers)
    continue()
  endif()
  string(REPLACE "/" "__" _key "${_folder}")
  file(STRINGS "${SOURCE_DIR}/${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
  foreach(_line IN LISTS _includes)
    string(REGEX MATCH "\"([^\"]+)\"" _m "${_line}")
    lq_layer_of("${CMAKE_MATCH_1}" _used)
    if(_used STREQUAL "" OR _used STREQUAL _folder)
      continue()
    endif()
    if(NOT _used IN_LIST _allowed_${_key})
      list(APPEND _violations "src/${_source}: ${_folder}/ may not include ${_used}/ (${_line})")
    endif()
  endforeach()
endforeach()

if(_violations)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "Layer rule broken:\n  ${_text}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
