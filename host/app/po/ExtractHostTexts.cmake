# Writes OUTPUT, a gettext template of every host::translated("...") text in the host's sources
# (host/app, host/terminal, host/desktop, programs/installer-host; tests left out), and of the
# desktop entry's Name, GenericName, Comment and Keywords.
#   cmake -DSOURCE_DIR=... -DXGETTEXT=xgettext -DOUTPUT=file.pot -P ExtractHostTexts.cmake
include("${CMAKE_CURRENT_LIST_DIR}/HostSources.cmake")
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND "${XGETTEXT}" --language=C++ --from-code=UTF-8 --keyword=translated --no-location
          --add-comments=Translators: --omit-header
          --output=${OUTPUT} ${brelm_host_sources}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${_result})")
endif()
# xgettext writes nothing when the sources hold no text; the desktop entry's are joined to a file.
if(NOT EXISTS "${OUTPUT}")
  file(WRITE "${OUTPUT}" "")
endif()
execute_process(
  COMMAND "${XGETTEXT}" --join-existing --no-location --omit-header --output=${OUTPUT}
          packaging/brelm-printers-installer.desktop
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry (${_result})")
endif()
