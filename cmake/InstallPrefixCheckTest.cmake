# The install-time warning of BuildSettings.cmake: an install whose keychain-tool lands elsewhere
# than keychainToolPath names must say so, one where it lands there must not.
#   cmake -DBUILD_DIR=... -DBUILT_FOR_PREFIX=... -P cmake/InstallPrefixCheckTest.cmake
# BUILT_FOR_PREFIX is the prefix keychainToolPath implies (it ends in /bin/keychain-tool).

# Each case: the install prefix, and whether the warning must come.
set(cases
  "${BUILT_FOR_PREFIX}|quiet"
  "${BUILT_FOR_PREFIX}/|quiet"
  "${BUILT_FOR_PREFIX}/elsewhere|warns"
  "/nonexistent/brelm-install-check|warns")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 prefix)
  list(GET parts 1 expected)
  # Only the check's own component: nothing is copied anywhere.
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
            --component keychain_tool_path_check
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  set(warned FALSE)
  if(output MATCHES "keychainToolPath" AND output MATCHES "-DkeychainToolPath=")
    set(warned TRUE)
  endif()
  if(NOT result EQUAL 0)
    message(SEND_ERROR "the install to ${prefix} failed: ${output}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "warns" AND NOT warned)
    message(SEND_ERROR "no warning for an install to ${prefix}: ${output}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "quiet" AND warned)
    message(SEND_ERROR "a warning for an install to ${prefix}: ${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
