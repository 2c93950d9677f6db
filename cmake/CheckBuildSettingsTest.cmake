# Runs CheckBuildSettings.cmake on a table of values: each good set must pass, each bad value must
# stop the check with a message naming the setting (and saying what a case asks for).
#   cmake -P cmake/CheckBuildSettingsTest.cmake

# Certificate files for the authCaFile cases, made in the folder the test runs in.
set(pem "${CMAKE_CURRENT_BINARY_DIR}/check-settings-ca.pem")
file(WRITE "${pem}" "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n")
set(not_pem "${CMAKE_CURRENT_BINARY_DIR}/check-settings-key.pem")
file(WRITE "${not_pem}" "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49\n-----END PRIVATE KEY-----\n")
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/SettingsCase.cmake")
string(ASCII 127 delete)
string(ASCII 195 169 e_acute)
string(ASCII 195 40 broken_utf8)
string(REPEAT "q" 127 longest_name)

set(good
  "authEndpointUrl=https://brelm.example.org/drivers/auth"
  "helpPageUrl=https://printers.example.org/"
  "printServerAddress=192.0.2.10"
  "tokenMultiplier=7919"
  "keychainToolPath=/usr/local/bin/keychain-tool"
  "testEndpointPort=24711")

# Each case: the setting and its value, whether the check must accept it and, for some refusals,
# a pattern the message must match.
set(cases
  "authEndpointUrl=https://localhost:47443/drivers/auth|pass"
  "authEndpointUrl=https://[::1]:8443/drivers/auth|pass"
  "authEndpointUrl=http://brelm.example.org/drivers/auth|fail"
  "authEndpointUrl=https://brelm.example.org/drivers/auth?x=1|fail"
  "authEndpointUrl=https://brelm.example.org/drivers/auth#top|fail"
  "authEndpointUrl=https://brelm.example.org/other|fail"
  "authEndpointUrl=https://user@brelm.example.org/drivers/auth|fail"
  "authEndpointUrl=https://brelm.example.org:0/drivers/auth|fail"
  "authEndpointUrl=https://brelm.example.org:70000/drivers/auth|fail"
  "helpPageUrl=https://printers.example.org/help?topic=setup#start|pass"
  "helpPageUrl=https://printers.example.org|pass"
  "helpPageUrl=http://printers.example.org/|fail"
  "helpPageUrl=https://printers.example.org/a b|fail"
  "helpPageUrl=https://printers.example.org/\"x|fail"
  "printServerAddress=0.0.0.0|pass"
  "printServerAddress=255.255.255.255|pass"
  "printServerAddress=256.1.1.1|fail"
  "printServerAddress=010.1.1.1|fail"
  "printServerAddress=1.2.3|fail"
  "printServerAddress=printer.example.org|fail"
  "tokenMultiplier=-9223372036854775808|pass"
  "tokenMultiplier=9223372036854775807|pass"
  "tokenMultiplier=0|pass"
  "tokenMultiplier=9223372036854775808|fail"
  "tokenMultiplier=-9223372036854775809|fail"
  "tokenMultiplier=007|fail"
  "tokenMultiplier=1e3|fail"
  "tokenMultiplier=|fail"
  "keychainToolPath=relative/keychain-tool|fail"
  "keychainToolPath=/usr/bin/tool\"quoted|fail"
  "authCaFile=|pass"
  "authCaFile=${pem}|pass"
  "authCaFile=relative/ca.pem|fail|absolute path"
  "authCaFile=${source_dir}/no-such-build/dev-pki/ca.pem|fail|no such file.*scripts/dev-pki no-such-build/dev-pki makes it"
  "authCaFile=/nonexistent/pki/ca.pem|fail|no such file.*scripts/dev-pki /nonexistent/pki makes it"
  "authCaFile=/nonexistent/trusted.pem|fail|no such file"
  "authCaFile=${CMAKE_CURRENT_BINARY_DIR}|fail|a folder"
  "authCaFile=${not_pem}|fail|no PEM certificate"
  # A control character is refused in every setting, whatever else the setting allows.
  # (CMake's -D drops blanks and line feeds at the end of a value: scripts/package refuses those.)
  "authEndpointUrl=https://brelm.example.org/drivers/auth\nX: y|fail|control character"
  "helpPageUrl=https://printers.example.org/\nConflicts: x|fail|control character"
  "printServerAddress=192.0.2.10\r.1|fail|control character"
  "tokenMultiplier=79\n19|fail|control character"
  "keychainToolPath=/usr/bin/keychain\ttool|fail|control character"
  "authCaFile=${pem}\nx|fail|control character"
  "testEndpointPort=247${delete}11|fail|control character"
  "testEndpointPort=24711|pass"
  "testEndpointPort=0|fail"
  "testEndpointPort=65536|fail"
  "testEndpointPort=47443x|fail"
  "authEndpointUrl=https://localhost:24711/drivers/auth|fail|differ from the port of authEndpointUrl"
  "printServerPort=631|pass"
  "printServerPort=65535|pass"
  "printServerPort=0|fail"
  "printServerPort=65536|fail"
  "printServerPort=0631|fail"
  "printServerPort=|fail"
  "printServerPort=63\n1|fail|control character"
  # printQueues: <sep> stands for the ";" between entries, which a CMake list would split on, and
  # <backslash> for the character that the table's macro would take for an escape.
  "printQueues=|pass"
  "printQueues=office-colour=/ipp/print/colour<sep>office-bw=/ipp/print/bw|pass"
  "printQueues=caf${e_acute}-2F=/ipp/print/caf%C3%A9|pass"
  "printQueues=a[1]=/x<sep>b[=/y<sep>c]=/z|pass"
  "printQueues=${longest_name}=/p|pass"
  "printQueues=q=/a=b/~x(1)|pass"
  "printQueues=${longest_name}q=/p|fail|longer than 127 bytes"
  "printQueues=office=/p<sep>OFFICE=/q|fail|comes twice"
  "printQueues=office=/p<sep>office=/p|fail|comes twice"
  "printQueues=office=/p<sep>|fail|empty entry"
  "printQueues=<sep>office=/p|fail|empty entry"
  "printQueues=a=/p<sep><sep>b=/q|fail|empty entry"
  "printQueues=office|fail|not NAME=PATH"
  "printQueues==/p|fail|no queue name"
  "printQueues=office=p|fail|must start with \"/\""
  "printQueues=office=|fail|must start with \"/\""
  "printQueues=office=/a b|fail|URL characters"
  "printQueues=office=/a\"b|fail|URL characters"
  "printQueues=office=/a%2|fail|URL characters"
  "printQueues=office=/a?b|fail|URL characters"
  "printQueues=my office=/p|fail|spooler accepts"
  "printQueues=a/b=/p|fail|spooler accepts"
  "printQueues=a<backslash>b=/p|fail|spooler accepts"
  "printQueues=a?b=/p|fail|spooler accepts"
  "printQueues=a'b=/p|fail|spooler accepts"
  "printQueues=a\"b=/p|fail|spooler accepts"
  "printQueues=a#b=/p|fail|spooler accepts"
  "printQueues=a@host=/p|fail|spooler accepts"
  "printQueues=${broken_utf8}=/p|fail|spooler accepts"
  "printQueues=a=/p<sep>b\tc=/q|fail|control character"
  "printQueues=a=/p\n<sep>b=/q|fail|control character")

set(failures 0)
set(passed 0)
foreach(case IN LISTS cases)
  brelm_settings_case("${case}" good)
  list(TRANSFORM case_others PREPEND "-D" OUTPUT_VARIABLE arguments)
  # Quoted apart from the list, so that a ";" stays inside the value.
  string(REPLACE "<sep>" ";" assignment "${case_assignment}")
  string(REPLACE "<backslash>" "\\" assignment "${assignment}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" ${arguments} "-D${assignment}"
            -P "${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake"
    RESULT_VARIABLE result ERROR_VARIABLE message)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " message "${message}")
  if(case_expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(SEND_ERROR "refused but good: ${case_assignment}\n${message}")
    math(EXPR failures "${failures} + 1")
  elseif(case_expected STREQUAL "fail" AND (result EQUAL 0 OR NOT message MATCHES "${case_name}"))
    message(SEND_ERROR "accepted or not named: ${case_assignment}\n${message}")
    math(EXPR failures "${failures} + 1")
  elseif(case_expected STREQUAL "fail" AND NOT message MATCHES "${case_pattern}")
    message(SEND_ERROR "refused without saying '${case_pattern}': ${case_assignment}\n${message}")
    math(EXPR failures "${failures} + 1")
  else()
    math(EXPR passed "${passed} + 1")
  endif()
endforeach()

file(REMOVE "${pem}" "${not_pem}")
message(STATUS "${passed} passed, ${failures} failed")
