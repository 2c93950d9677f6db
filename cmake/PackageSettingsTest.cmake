# Runs scripts/package --check on a table of settings: a good set must pass; a missing setting,
# one left at its placeholder and an invalid one must each be refused with a message naming it,
# before anything is built.   cmake -DPACKAGE_SCRIPT=scripts/package -P cmake/PackageSettingsTest.cmake

include("${CMAKE_CURRENT_LIST_DIR}/SettingsCase.cmake")

set(good
  "--endpoint=https://brelm.members.example.com/drivers/auth"
  "--help-page=https://printers.members.example.com/help"
  "--print-server=198.51.100.7"
  "--token-multiplier=104729")

# A certificate file whose name holds a line feed: readable, and still refused.
set(ca_with_line_feed "${CMAKE_CURRENT_BINARY_DIR}/package-settings-ca\nPre-Depends: x.pem")
file(WRITE "${ca_with_line_feed}"
     "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n")

string(ASCII 195 169 e_acute)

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
  "--maintainer=Jane Doe <jane@example.org>|pass"
  # A control character would add fields to the package's control file.
  "--maintainer=Jane Doe <jane@example.org>\nConflicts: gnome-keyring|maintainer"
  "--maintainer=Jane\nPre-Depends: x <jane@example.org>|maintainer"
  "--maintainer=Jane\tDoe <jane@example.org>|maintainer"
  "--maintainer=Jane Doe <jane@example.org>\r|maintainer"
  "--endpoint=https://brelm.members.example.com/drivers/auth\n|authEndpointUrl"
  "--help-page=https://printers.members.example.com/help\nConflicts: x|helpPageUrl"
  "--print-server=198.51.100.7\n|printServerAddress"
  "--token-multiplier=104729\r|tokenMultiplier"
  "--ca-file=${ca_with_line_feed}|authCaFile"
  "--token-multiplier=-9223372036854775808|pass"
  "--print-server-port=8631|pass"
  "--print-server-port=0|printServerPort"
  "--print-server-port=65536|printServerPort"
  "--print-server-port=https|printServerPort"
  "--print-server-port=631\n|printServerPort"
  "--queue=office-colour=/ipp/print/colour|pass"
  "--queue=caf${e_acute}=/ipp/print|pass"
  "--queue=my office=/p|printQueues"
  "--queue=a/b=/p|printQueues"
  "--queue=office=p|printQueues"
  "--queue=office=/a b|printQueues"
  "--queue=office|printQueues"
  "--queue=office=/p\n|printQueues"
  "--queue=office=/p\nDepends: x|printQueues")

set(failures 0)
set(passed 0)
foreach(case IN LISTS cases)
  brelm_settings_case("${case}" good)
  set(arguments "${case_others}")
  if(NOT case_assignment STREQUAL "${case_name}=")
    list(APPEND arguments "${case_assignment}")
  endif()
  execute_process(COMMAND bash "${PACKAGE_SCRIPT}" ${arguments} --check
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE message)
  if(case_expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "refused but good: ${case_assignment}\n${message}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
  elseif(NOT result EQUAL 1 OR NOT message MATCHES "setting ${case_expected}[= ]")
    message(SEND_ERROR "not refused with the name ${case_expected}: ${case_assignment} "
                       "(exit ${result})\n${message}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  math(EXPR passed "${passed} + 1")
endforeach()

# Several queues, each its own --queue: two names that differ only in case are refused, and so is
# a ";" inside one, which would make two queues of it.
foreach(case IN ITEMS "office=/a|colour=/b|pass" "office=/a|OFFICE=/b|printQueues"
                      "office=/a;colour=/b|x=/y|printQueues")
  string(REGEX MATCH "^([^|]*)[|]([^|]*)[|](.*)$" _ "${case}")
  set(first "${CMAKE_MATCH_1}")
  set(second "${CMAKE_MATCH_2}")
  set(expected "${CMAKE_MATCH_3}")
  execute_process(COMMAND bash "${PACKAGE_SCRIPT}" ${good} "--queue=${first}" --queue "${second}"
                          --check
                  RESULT_VARIABLE result ERROR_VARIABLE message)
  if(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(SEND_ERROR "refused but good: --queue ${first} --queue ${second}\n${message}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT expected STREQUAL "pass" AND (NOT result EQUAL 1 OR NOT message MATCHES "setting ${expected}[= ]"))
    message(SEND_ERROR "not refused with the name ${expected}: --queue ${first} --queue ${second} "
                       "(exit ${result})\n${message}")
    math(EXPR failures "${failures} + 1")
  else()
    math(EXPR passed "${passed} + 1")
  endif()
endforeach()

# A wrong command line is told apart from a refused setting.
foreach(arguments IN ITEMS "--no-such-option" "--endpoint" "--queue")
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
