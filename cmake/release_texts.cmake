# The release as the window names it: the version's major.minor ("1.1" of 1.1.0) and the
# release's day written DD.MM.YYYY ("02.11.2026" of 2026-11-02).
function(lq_release_texts version date out_version out_day)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "lq_release_texts: not a version: '${version}'")
  endif()
  set(${out_version} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" PARENT_SCOPE)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "lq_release_texts: not a YYYY-MM-DD date: '${date}'")
  endif()
  set(${out_day} "${CMAKE_MATCH_3}.${CMAKE_MATCH_2}.${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
