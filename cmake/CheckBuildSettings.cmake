# Checks the values of the pane's build settings; a wrong value stops with a message that names
# it. Included by BuildSettings.cmake, and runnable alone for its tests:
#   cmake -DauthEndpointUrl=... -DhelpPageUrl=... -DprintServerAddress=... -DtokenMultiplier=...
#         -DkeychainToolPath=... [-DauthCaFile=...] [-DtestEndpointPort=...]
#         [-DprintQueues=NAME=PATH;...] [-DprintServerPort=...]
#         -P cmake/CheckBuildSettings.cmake

function(brelm_settings_error name value why)
  message(FATAL_ERROR "Build setting ${name}=\"${value}\" is not valid: ${why}")
endfunction()

# A control character (a line feed above all) in a setting would start a new line, or a new
# field, wherever the value is written out: the package's control file, a source file, a log.
string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31
       127 _control_chars)
function(brelm_refuse_control_characters kind name value)
  if(value MATCHES "[${_control_chars}]")
    string(REGEX REPLACE "[${_control_chars}]" "?" _shown "${value}")
    message(FATAL_ERROR "${kind} setting ${name}=\"${_shown}\" is not valid: it holds a control "
                        "character (a line feed, a tab...)")
  endif()
endfunction()
foreach(_name IN ITEMS authEndpointUrl helpPageUrl printServerAddress tokenMultiplier
                       keychainToolPath authCaFile testEndpointPort printQueues printServerPort)
  brelm_refuse_control_characters(Build ${_name} "${${_name}}")
endforeach()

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

if(NOT IS_ABSOLUTE "${keychainToolPath}" OR NOT keychainToolPath MATCHES "^[A-Za-z0-9._+@/ -]+$")
  brelm_settings_error(keychainToolPath "${keychainToolPath}"
    "it must be an absolute path of letters, digits, blanks and ._+@-/ only")
endif()

if(DEFINED testEndpointPort)
  if(NOT testEndpointPort MATCHES "^[1-9][0-9]*$" OR testEndpointPort GREATER 65535)
    brelm_settings_error(testEndpointPort "${testEndpointPort}" "it must be a port from 1 to 65535")
  endif()
  if(authEndpointUrl MATCHES ":${testEndpointPort}/")
    brelm_settings_error(testEndpointPort "${testEndpointPort}"
      "it must differ from the port of authEndpointUrl, which the demo's service holds")
  endif()
endif()

if(DEFINED printServerPort AND
   (NOT printServerPort MATCHES "^[1-9][0-9]*$" OR printServerPort GREATER 65535))
  brelm_settings_error(printServerPort "${printServerPort}" "it must be a port from 1 to 65535")
endif()

# The queues: NAME=PATH entries separated by ";". The same rules as printing/queue_list.cc, which
# reads the compiled-in value: a name the spooler accepts (at most 127 bytes of UTF-8, no blank,
# none of / \ ? ' " #, and no @, which its administration tool takes for a server), no two names
# that differ only in case (the spooler does not tell them apart), a path of URL characters that
# starts with "/". The entries are split by hand: a CMake list would not split inside brackets.
function(_brelm_utf8_bytes out)
  string(ASCII ${ARGN} _bytes)
  set(${out} "${_bytes}" PARENT_SCOPE)
endfunction()
function(brelm_check_print_queues value)
  foreach(_byte IN ITEMS 128 143 144 159 160 191 194 223 224 225 236 237 238 239 240 241 243 244)
    _brelm_utf8_bytes(_b${_byte} ${_byte})
  endforeach()
  set(_c "[${_b128}-${_b191}]")
  set(_utf8 "^([!-~]|[${_b194}-${_b223}]${_c}|${_b224}[${_b160}-${_b191}]${_c}")
  string(APPEND _utf8 "|[${_b225}-${_b236}${_b238}${_b239}]${_c}${_c}|${_b237}[${_b128}-${_b159}]${_c}")
  string(APPEND _utf8 "|${_b240}[${_b144}-${_b191}]${_c}${_c}|[${_b241}-${_b243}]${_c}${_c}${_c}")
  string(APPEND _utf8 "|${_b244}[${_b128}-${_b143}]${_c}${_c})*$")
  set(_seen "\n")
  set(_rest "${value}")
  while(NOT _rest STREQUAL "")
    string(FIND "${_rest}" ";" _at)
    if(_at EQUAL -1)
      set(_entry "${_rest}")
      set(_rest "")
    else()
      string(SUBSTRING "${_rest}" 0 ${_at} _entry)
      math(EXPR _after "${_at} + 1")
      string(SUBSTRING "${_rest}" ${_after} -1 _rest)
      if(_rest STREQUAL "")
        brelm_settings_error(printQueues "${value}" "it ends with \";\", an empty entry")
      endif()
    endif()
    string(FIND "${_entry}" "=" _equals)
    if(_entry STREQUAL "")
      brelm_settings_error(printQueues "${value}" "it holds an empty entry (\";;\" or a leading \";\")")
    elseif(_equals EQUAL -1)
      brelm_settings_error(printQueues "${value}" "the entry \"${_entry}\" is not NAME=PATH")
    endif()
    string(SUBSTRING "${_entry}" 0 ${_equals} _name)
    math(EXPR _after "${_equals} + 1")
    string(SUBSTRING "${_entry}" ${_after} -1 _path)
    string(LENGTH "${_name}" _length)
    if(_length EQUAL 0)
      brelm_settings_error(printQueues "${value}" "the entry \"${_entry}\" has no queue name")
    elseif(_length GREATER 127)
      brelm_settings_error(printQueues "${value}"
        "the queue name \"${_name}\" is longer than 127 bytes")
    elseif(_name MATCHES "[/\\?'\"#@]" OR NOT _name MATCHES "${_utf8}")
      brelm_settings_error(printQueues "${value}"
        "the queue name \"${_name}\" is not one the spooler accepts: UTF-8 with no blank and none of / \\ ? ' \" # @")
    endif()
    string(TOLOWER "${_name}" _folded)
    string(FIND "${_seen}" "\n${_folded}\n" _again)
    if(NOT _again EQUAL -1)
      brelm_settings_error(printQueues "${value}"
        "the queue name \"${_name}\" comes twice (the spooler does not tell case apart)")
    endif()
    string(APPEND _seen "${_folded}\n")
    if(NOT _path MATCHES "^/([A-Za-z0-9._~!$&'()*+,=:@/-]|%[0-9A-Fa-f][0-9A-Fa-f])*$")
      brelm_settings_error(printQueues "${value}"
        "the path \"${_path}\" of the queue \"${_name}\" must start with \"/\" and hold URL characters only")
    endif()
  endwhile()
endfunction()
if(DEFINED printQueues)
  brelm_check_print_queues("${printQueues}")
endif()

# The certificates of authCaFile are compiled in: BRELM_AUTH_CA_PEM holds them for the caller.
set(BRELM_AUTH_CA_PEM "")
if(NOT "${authCaFile}" STREQUAL "")
  if(NOT IS_ABSOLUTE "${authCaFile}")
    brelm_settings_error(authCaFile "${authCaFile}" "it must be the absolute path of a PEM file")
  endif()
  if(NOT EXISTS "${authCaFile}")
    set(_why "there is no such file")
    # The development certificate authority has a command that makes it.
    get_filename_component(_ca_name "${authCaFile}" NAME)
    if(_ca_name STREQUAL "ca.pem")
      get_filename_component(_pki_dir "${authCaFile}" DIRECTORY)
      file(RELATIVE_PATH _pki_from_source "${CMAKE_CURRENT_LIST_DIR}/.." "${_pki_dir}")
      if(NOT _pki_from_source MATCHES "^\\.\\./")
        set(_pki_dir "${_pki_from_source}")
      endif()
      string(APPEND _why "; for a development build, scripts/dev-pki ${_pki_dir} makes it")
    endif()
    brelm_settings_error(authCaFile "${authCaFile}" "${_why}")
  endif()
  if(IS_DIRECTORY "${authCaFile}")
    brelm_settings_error(authCaFile "${authCaFile}" "it is a folder, not a PEM file")
  endif()
  file(READ "${authCaFile}" BRELM_AUTH_CA_PEM)
  if(NOT BRELM_AUTH_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    brelm_settings_error(authCaFile "${authCaFile}" "it holds no PEM certificate")
  endif()
  if(BRELM_AUTH_CA_PEM MATCHES "\\)pem\"")
    brelm_settings_error(authCaFile "${authCaFile}" "it holds an unexpected character sequence")
  endif()
endif()
