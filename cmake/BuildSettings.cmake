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

include("${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake")

# The smallest value has no literal of its own in C++.
if(tokenMultiplier STREQUAL "-9223372036854775808")
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "(-9223372036854775807LL - 1)")
else()
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "${tokenMultiplier}LL")
endif()

set(BRELM_AUTH_CA_PEM "")
if(NOT authCaFile STREQUAL "")
  if(NOT IS_ABSOLUTE "${authCaFile}" OR NOT EXISTS "${authCaFile}")
    brelm_settings_error(authCaFile "${authCaFile}" "it must be the absolute path of a PEM file")
  endif()
  file(READ "${authCaFile}" BRELM_AUTH_CA_PEM)
  if(NOT BRELM_AUTH_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    brelm_settings_error(authCaFile "${authCaFile}" "it holds no PEM certificate")
  endif()
  if(BRELM_AUTH_CA_PEM MATCHES "\\)pem\"")
    brelm_settings_error(authCaFile "${authCaFile}" "it holds an unexpected character sequence")
  endif()
  # The certificates are compiled in; a new file must reach a new build.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${authCaFile}")
endif()

set(BRELM_SETTINGS_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${BRELM_SETTINGS_DIR}/build_settings/build_settings.h" @ONLY)

message(STATUS "authEndpointUrl:    ${authEndpointUrl}")
message(STATUS "helpPageUrl:        ${helpPageUrl}")
message(STATUS "printServerAddress: ${printServerAddress}")
message(STATUS "tokenMultiplier:    ${tokenMultiplier}")
message(STATUS "keychainToolPath:   ${keychainToolPath}")
message(STATUS "authCaFile:         ${authCaFile}")

add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE "${BRELM_SETTINGS_DIR}")
