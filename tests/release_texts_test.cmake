# The window's "Wersja …" and "Wydanie …" from a version and a YYYY-MM-DD date.
include("${SOURCE_DIR}/cmake/release_texts.cmake")
set(_cases
  "1.1.0|2026-11-02|1.1|02.11.2026"
  "2.10.3|2027-01-05|2.10|05.01.2027"
  "3.0|2030-12-31|3.0|31.12.2030")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _version)
  list(GET _fields 1 _date)
  list(GET _fields 2 _want_version)
  list(GET _fields 3 _want_day)
  lq_release_texts("${_version}" "${_date}" _got_version _got_day)
  if(NOT _got_version STREQUAL _want_version OR NOT _got_day STREQUAL _want_day)
    message(FATAL_ERROR "${_version} ${_date}: got '${_got_version}' '${_got_day}', "
                        "want '${_want_version}' '${_want_day}'")
  endif()
endforeach()
