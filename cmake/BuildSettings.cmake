# The pane's build settings. They are compiled into the plug-in: nothing is read from a file or the
# environment at run time. Each is checked (CheckBuildSettings.cmake) so that a wrong value stops
# the configure step with a clear message rather than surfacing as a puzzling failure on a user's
# machine.
#
# The defaults are placeholders on reserved names; a build for a real service sets all of them.
include("${CMAKE_CURRENT_LIST_DIR}/BuildSettingPlaceholders.cmake")

set(authEndpointUrl "${BRELM_PLACEHOLDER_authEndpointUrl}"
    CACHE STRING "HTTPS address of the member service's verification endpoint")
set(helpPageUrl "${BRELM_PLACEHOLDER_helpPageUrl}"
    CACHE STRING "HTTPS address of the printers help page")
set(printServerAddress "${BRELM_PLACEHOLDER_printServerAddress}"
    CACHE STRING "IPv4 address of the print server, in dotted-decimal form")
set(tokenMultiplier "${BRELM_PLACEHOLDER_tokenMultiplier}"
    CACHE STRING "Factor of the day of the month in the token header (signed 64-bit integer)")
set(keychainToolPath "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/keychain-tool"
    CACHE STRING "Absolute path of the keychain command-line tool")
set(authCaFile ""
    CACHE STRING "Empty: trust the system's certificate store; otherwise a PEM file trusted instead")
set(printQueues ""
    CACHE STRING "The organisation's queues on the print server: NAME=PATH entries separated by ';'")
set(printServerPort "631" CACHE STRING "Port of the print server's IPP over TLS (ipps://)")

# A development build against the local stand-in service also builds a second copy of the pane
# for the tests, with the same settings but its own port: the tests can then run while the demo
# (or another checkout's tests) holds the build's own port. The default port is derived from
# the build folder, so two checkouts rarely meet; below the kernel's range for outgoing
# connections, so no client socket holds it.
if(authEndpointUrl MATCHES "^https://(localhost|127\\.0\\.0\\.1):([0-9]+)/" AND NOT authCaFile STREQUAL "")
  set(BRELM_LOCAL_ENDPOINT ON)
  set(_endpoint_port "${CMAKE_MATCH_2}")
  string(SHA256 _folder_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${_folder_hash}" 0 6 _folder_hash)
  math(EXPR _test_port "20000 + 0x${_folder_hash} % 10000")
  if(_test_port EQUAL _endpoint_port)
    math(EXPR _test_port "${_test_port} + 1")
  endif()
  set(testEndpointPort "${_test_port}"
      CACHE STRING "Port of the endpoint compiled into the tests' copy of the pane (BrelmPaneTest)")
else()
  set(BRELM_LOCAL_ENDPOINT OFF)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake")
if(NOT authCaFile STREQUAL "")
  # The certificates are compiled in; a new file must reach a new build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${authCaFile}")
endif()

# The smallest value has no literal of its own in C++.
if(tokenMultiplier STREQUAL "-9223372036854775808")
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "(-9223372036854775807LL - 1)")
else()
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "${tokenMultiplier}LL")
endif()

# brelm_add_build_settings(TARGET DIR): the settings as they stand in DIR/build_settings/, for the
# targets that link TARGET.
function(brelm_add_build_settings target dir)
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_settings.h.in"
                 "${dir}/build_settings/build_settings.h" @ONLY)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE "${dir}")
endfunction()

set(BRELM_SETTINGS_DIR "${PROJECT_BINARY_DIR}/generated")
brelm_add_build_settings(build_settings "${BRELM_SETTINGS_DIR}")

message(STATUS "authEndpointUrl:    ${authEndpointUrl}")
message(STATUS "helpPageUrl:        ${helpPageUrl}")
message(STATUS "printServerAddress: ${printServerAddress}")
message(STATUS "tokenMultiplier:    ${tokenMultiplier}")
message(STATUS "keychainToolPath:   ${keychainToolPath}")
message(STATUS "authCaFile:         ${authCaFile}")
message(STATUS "printQueues:        ${printQueues}")
message(STATUS "printServerPort:    ${printServerPort}")

if(BRELM_LOCAL_ENDPOINT)
  # The tests' settings: the same but for the endpoint's port.
  function(_brelm_add_test_settings)
    string(REGEX REPLACE ":[0-9]+/" ":${testEndpointPort}/" authEndpointUrl "${authEndpointUrl}")
    brelm_add_build_settings(build_settings_for_tests "${PROJECT_BINARY_DIR}/generated-for-tests")
    message(STATUS "testEndpointPort:   ${testEndpointPort} (the tests' ${authEndpointUrl})")
  endfunction()
  _brelm_add_test_settings()
endif()

# keychainToolPath is compiled in and by default follows CMAKE_INSTALL_PREFIX as configured; an
# install elsewhere (cmake --install --prefix) puts the tool where the pane does not look. Said
# at install time, as its own component so that a test can run it alone.
cmake_path(SET _tool_built_for NORMALIZE "${keychainToolPath}")
install(CODE "
  cmake_path(SET _tool_installed_as NORMALIZE
             \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/keychain-tool\")
  if(NOT _tool_installed_as STREQUAL \"${_tool_built_for}\")
    message(WARNING \"The pane was built to run the keychain tool at ${_tool_built_for} \"
      \"(the build setting keychainToolPath), but this install puts keychain-tool at \"
      \"\${_tool_installed_as}. Configure with -DkeychainToolPath=\${_tool_installed_as} \"
      \"and build again, or install to the prefix the setting names.\")
  endif()"
  COMPONENT keychain_tool_path_check)
