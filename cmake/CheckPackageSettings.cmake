# Checks the settings of a package build before anything is built: each of the four must be
# given, none may be left at its placeholder, and each must be valid for CheckBuildSettings.cmake.
# A refusal names the setting. Run by scripts/package:
#   cmake -DauthEndpointUrl=... -DhelpPageUrl=... -DprintServerAddress=... -DtokenMultiplier=...
#         -DkeychainToolPath=/usr/bin/keychain-tool [-DauthCaFile=...] [-Dmaintainer=...]
#         -P cmake/CheckPackageSettings.cmake

include("${CMAKE_CURRENT_LIST_DIR}/BuildSettingPlaceholders.cmake")

set(_option_authEndpointUrl "--endpoint")
set(_option_helpPageUrl "--help-page")
set(_option_printServerAddress "--print-server")
set(_option_tokenMultiplier "--token-multiplier")

foreach(name IN ITEMS authEndpointUrl helpPageUrl printServerAddress tokenMultiplier)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "Package setting ${name} is missing: give the service's value with "
                        "${_option_${name}}")
  endif()
  if("${${name}}" STREQUAL "${BRELM_PLACEHOLDER_${name}}")
    message(FATAL_ERROR "Package setting ${name}=\"${${name}}\" is the placeholder of the "
                        "sources: give the value of the organisation's service")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake")

# The Maintainer field goes into the package's control file as it stands.
brelm_refuse_control_characters(Package maintainer "${maintainer}")
