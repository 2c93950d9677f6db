# Each catalogue of PO_DIR translates every host::translated("...") text of the sources, and is
# a valid catalogue (msgfmt --check).
#   cmake -DSOURCE_DIR=... -DXGETTEXT=... -DMSGCMP=... -DMSGFMT=... -DLANGUAGES="fr;de"
#         -DPO_DIR=... -P CheckHostTranslations.cmake
string(RANDOM LENGTH 12 _tag)
set(_template "${CMAKE_CURRENT_BINARY_DIR}/host-texts-${_tag}.pot")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DXGETTEXT=${XGETTEXT}"
                        "-DOUTPUT=${_template}" -P "${CMAKE_CURRENT_LIST_DIR}/ExtractHostTexts.cmake"
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0 OR NOT EXISTS "${_template}")
  message(FATAL_ERROR "the host's texts could not be extracted")
endif()
file(STRINGS "${_template}" _texts REGEX "^msgid ")
list(LENGTH _texts _count)
if(_count LESS 10)
  file(REMOVE "${_template}")
  message(FATAL_ERROR "only ${_count} texts found in the sources: is the extraction broken?")
endif()
set(_failed FALSE)
# xgettext takes only string literals: a text handed over in a variable would never be translated.
include("${CMAKE_CURRENT_LIST_DIR}/HostSources.cmake")
set(_sources "${brelm_host_sources}")
list(FILTER _sources EXCLUDE REGEX "^host/app/translation\\.(h|cc)$")
foreach(source IN LISTS _sources)
  file(READ "${SOURCE_DIR}/${source}" _text)
  string(REGEX MATCHALL "translated\\([ \n]*[^ \n\"][^)\n]*" _calls "${_text}")
  foreach(call IN LISTS _calls)
    message(SEND_ERROR "${source}: ${call}: the text must be a string literal")
    set(_failed TRUE)
  endforeach()
endforeach()
foreach(language IN LISTS LANGUAGES)
  # msgcmp: every text of the template has a translation (neither missing nor left fuzzy).
  execute_process(COMMAND "${MSGCMP}" "${PO_DIR}/${language}.po" "${_template}"
                  RESULT_VARIABLE _result ERROR_VARIABLE _missing)
  if(NOT _result EQUAL 0)
    message(SEND_ERROR "${language}.po lacks texts of the sources (add them, translated):\n"
                       "${_missing}")
    set(_failed TRUE)
  endif()
  execute_process(COMMAND "${MSGFMT}" --check --statistics -o /dev/null "${PO_DIR}/${language}.po"
                  RESULT_VARIABLE _result ERROR_VARIABLE _statistics)
  if(NOT _result EQUAL 0 OR _statistics MATCHES "untranslated|fuzzy")
    message(SEND_ERROR "${language}.po is not a complete catalogue: ${_statistics}")
    set(_failed TRUE)
  endif()
endforeach()
file(REMOVE "${_template}")
if(NOT _failed)
  message(STATUS "${_count} texts, translated in: ${LANGUAGES}")
endif()
