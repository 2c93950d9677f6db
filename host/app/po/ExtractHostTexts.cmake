# Writes OUTPUT, a gettext template of every host::translated("...") text in the host's sources
# (host/app, host/terminal, host/desktop, programs/installer-host; tests left out), and of the
# desktop entry's Name, GenericName, Comment and Keywords.
#   cmake -DSOURCE_DIR=... -DXGETTEXT=xgettext -DOUTPUT=file.pot -P ExtractHostTexts.cmake
file(GLOB _sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/host/app/*.cc" "${SOURCE_DIR}/host/app/*.h"
     "${SOURCE_DIR}/host/terminal/*.cc" "${SOURCE_DIR}/host/terminal/*.h"
     "${SOURCE_DIR}/host/desktop/*.cc" "${SOURCE_DIR}/host/desktop/*.h"
     "${SOURCE_DIR}/programs/installer-host/*.cc" "${SOURCE_DIR}/programs/installer-host/*.h")
list(FILTER _sources EXCLUDE REGEX "_test\\.cc$")
list(SORT _sources)
execute_process(
  COMMAND "${XGETTEXT}" --language=C++ --from-code=UTF-8 --keyword=translated --no-location
          --add-comments=Translators: --package-name=installer-host --omit-header
          --output=${OUTPUT} ${_sources}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${_result})")
endif()
execute_process(
  COMMAND "${XGETTEXT}" --join-existing --no-location --omit-header --output=${OUTPUT}
          packaging/brelm-printers-installer.desktop
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "xgettext failed on the desktop entry (${_result})")
endif()
