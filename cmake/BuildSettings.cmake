# The pane's build settings. They are compiled into the plug-in: nothing is read from a file or the
# environment at run time. Each is checked here so that a wrong value stops the configure step
# with a clear message rather than surfacing as a puzzling failure on a user's machine.
#
# The defaults are placeholders on reserved names; a build for a real service sets all of them.

set(authEndpointUrl "https://brelm.example.org/drivers/auth"
    CACHE STRING "HTTPS address of the member service's verification endpoint")
set(helpPageUrl "https://printers.example.org/"
    CACHE STRING "HTTPS address of the printers help page")
set(printServerAddress "192.0.2.10"
    CACHE STRING "IPv4 address of the print server, in dotted-decimal form")
set(tokenMultiplier "7919"
    CACHE STRING "Factor of the day of the month in the token header (signed 64-bit integer)")
set(keychainToolPath "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/keychain-tool"
    CACHE STRING "Absolute path of the keychain command-line tool")
set(authCaFile ""
    CACHE STRING "Empty: trust the system's certificate store; otherwise a PEM file trusted instead")

function(brelm_settings_error name value why)
  message(FATAL_ERROR "Build setting ${name}=\"${value}\" is not valid: ${why}")
endfunction()

# Characters allowed in a URL (RFC 3986), which also keeps the value safe inside a C++ literal.
set(_url_chars "A-Za-z0-9._~:/?#@!$&'()*+,;=%-")
set(_host "([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])")

function(brelm_check_port name value port)
  if(NOT port STREQUAL "" AND (port LESS 1 OR port GREATER 65535))
    brelm_settings_error(${name} "${value}" "the port must be between 1 and 65535")
  endif()
endfunction()

if(NOT authEndpointUrl MATCHES "^https://${_host}(:([0-9]+))?/drivers/auth$")
  brelm_settings_error(authEndpointUrl "${authEndpointUrl}"
    "it must be https://HOST[:PORT]/drivers/auth, with no user, query or fragment")
endif()
brelm_check_port(authEndpointUrl "${authEndpointUrl}" "${CMAKE_MATCH_4}")

if(NOT helpPageUrl MATCHES "^https://${_host}(:([0-9]+))?(/[${_url_chars}]*)?$")
  brelm_settings_error(helpPageUrl "${helpPageUrl}"
    "it must be an https:// address made of URL characters only")
endif()
brelm_check_port(helpPageUrl "${helpPageUrl}" "${CMAKE_MATCH_4}")

if(NOT printServerAddress MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  brelm_settings_error(printServerAddress "${printServerAddress}"
    "it must be an IPv4 address in dotted-decimal form, such as 192.0.2.10")
endif()
foreach(_octet IN ITEMS "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}")
  if(_octet GREATER 255 OR (_octet MATCHES "^0[0-9]"))
    brelm_settings_error(printServerAddress "${printServerAddress}"
      "each part must be a number from 0 to 255 without leading zeros")
  endif()
endforeach()

# CMake's own arithmetic cannot be trusted at the edges of 64 bits, so compare the digits.
if(NOT tokenMultiplier MATCHES "^(-?)(0|[1-9][0-9]*)$")
  brelm_settings_error(tokenMultiplier "${tokenMultiplier}" "it must be a whole number in decimal")
endif()
set(_digits "${CMAKE_MATCH_2}")
if(CMAKE_MATCH_1 STREQUAL "-")
  set(_limit "9223372036854775808")
else()
  set(_limit "9223372036854775807")
endif()
string(LENGTH "${_digits}" _length)
if(_length GREATER 19 OR (_length EQUAL 19 AND _digits STRGREATER _limit))
  brelm_settings_error(tokenMultiplier "${tokenMultiplier}" "it does not fit a signed 64-bit integer")
endif()
# The smallest value has no literal of its own in C++.
if(tokenMultiplier STREQUAL "-9223372036854775808")
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "(-9223372036854775807LL - 1)")
else()
  set(BRELM_TOKEN_MULTIPLIER_LITERAL "${tokenMultiplier}LL")
endif()

if(NOT IS_ABSOLUTE "${keychainToolPath}" OR NOT keychainToolPath MATCHES "^[A-Za-z0-9._+@/ -]+$")
  brelm_settings_error(keychainToolPath "${keychainToolPath}"
    "it must be an absolute path of letters, digits, blanks and ._+@-/ only")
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
