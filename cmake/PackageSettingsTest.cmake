# Runs scripts/package --check on a table of settings: a good set must pass; a missing setting,
# one left at its placeholder and an invalid one must each be refused with a message naming it,
# before anything is built.   cmake -DPACKAGE_SCRIPT=scripts/package -P cmake/PackageSettingsTest.cmake

set(good
  "--endpoint=https://brelm.members.example.com/drivers/auth"
  "--help-page=https://printers.members.example.com/help"
  "--print-server=198.51.100.7"
  "--token-multiplier=104729")

# Each case: the option and its value ("" leaves the option out), the setting the refusal must
# name, or "pass".
set(cases
  "--endpoint=|authEndpointUrl"
  "--help-page=|helpPageUrl"
  "--print-server=|printServerAddress"
  "--token-multiplier=|tokenMultiplier"
  "--endpoint=https://brelm.example.org/drivers/auth|authEndpointUrl"
  "--help-page=https://printers.example.org/|helpPageUrl"
  "--print-server=192.0.2.10|printServerAddress"
  "--token-multiplier=7919|tokenMultiplier"
  "--endpoint=http://brelm.members.example.com/drivers/auth|authEndpointUrl"
  "--endpoint=https://brelm.members.example.com/other|authEndpointUrl"
  "--help-page=https://printers.members.example.com/a b|helpPageUrl"
  "--print-server=256.1.1.1|printServerAddress"
  "--print-server=printers.members.example.com|printServerAddress"
  "--token-multiplier=1e3|tokenMultiplier"
  "--token-multiplier=9223372036854775808|tokenMultiplier"
  "--ca-file=/nonexistent/ca.pem|authCaFile"
  "--endpoint=https://[::1]:8443/drivers/auth|pass"
  "--token-multiplier=-9223372036854775808|pass")

set(failures 0)
set(passed 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 assignment)
  list(GET parts 1 expected)
  string(REGEX MATCH "^[^=]+" option "${assignment}")
  set(arguments "")
  foreach(setting IN LISTS good)
    if(NOT setting MATCHES "^${option}=")
      list(APPEND arguments "${setting}")
    endif()
  endforeach()
  if(NOT assignment STREQUAL "${option}=")
    list(APPEND arguments "${assignment}")
  endif()
  execute_process(COMMAND bash "${PACKAGE_SCRIPT}" ${arguments} --check
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE message)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "refused but good: ${assignment}\n${message}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
  elseif(NOT result EQUAL 1 OR NOT message MATCHES "setting ${expected}[= ]")
    message(SEND_ERROR "not refused with the name ${expected}: ${assignment} (exit ${result})\n"
                       "${message}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  math(EXPR passed "${passed} + 1")
endforeach()

# A wrong command line is told apart from a refused setting.
foreach(arguments IN ITEMS "--no-such-option" "--endpoint")
  execute_process(COMMAND bash "${PACKAGE_SCRIPT}" ${good} --check ${arguments}
                  RESULT_VARIABLE result ERROR_VARIABLE message)
  if(NOT result EQUAL 2)
    message(SEND_ERROR "wrong command line ${arguments} not refused with status 2 (${result})")
    math(EXPR failures "${failures} + 1")
  else()
    math(EXPR passed "${passed} + 1")
  endif()
endforeach()
message(STATUS "${passed} passed, ${failures} failed")
