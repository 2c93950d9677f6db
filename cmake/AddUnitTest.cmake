# brelm_add_test(NAME SOURCES... LIBS... [PROPERTIES CTEST_PROPERTIES...]): one GoogleTest binary,
# each of its tests registered with CTest as NAME.Suite.Test. The bundle's texts follow the
# user's language, so tests run in English whatever the developer's own. Every run of
# installer-host keeps a per-user log: the tests' runs keep theirs in the build folder
# (BRELM_TEST_STATE_HOME), never in the developer's own state folder. (gtest_discover_tests hands
# a property one value alone, hence a property of its own for it.)
set(BRELM_TEST_STATE_HOME "XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state")
function(brelm_add_test name)
  if(NOT BRELM_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 300 ENVIRONMENT "LANGUAGE=en"
      ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${PROJECT_BINARY_DIR}/test-state" ${ARG_PROPERTIES})
endfunction()

if(BRELM_BUILD_TESTS)
  add_test(NAME build_settings_check
           COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettingsTest.cmake")
  # The scripts' command lines and the packages each purpose installs, with stand-ins for every
  # command that would change the machine.
  add_test(NAME scripts_arguments_test
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/arguments_test.sh")
  add_test(NAME scripts_install_deps_test
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/install_deps_test.sh")
  # The tests' own keychain, started again when the keyring ends as it starts.
  add_test(NAME scripts_private_keychain_test
           COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/private_keychain_test.sh")
  # The install-time check of keychainToolPath, when the setting has the usual PREFIX/bin form.
  set(_tool_tail "/${CMAKE_INSTALL_BINDIR}/keychain-tool")
  string(LENGTH "${_tool_tail}" _tail_length)
  string(LENGTH "${keychainToolPath}" _path_length)
  math(EXPR _prefix_length "${_path_length} - ${_tail_length}")
  if(_prefix_length GREATER 0)
    string(SUBSTRING "${keychainToolPath}" ${_prefix_length} -1 _tail)
    string(SUBSTRING "${keychainToolPath}" 0 ${_prefix_length} _built_for_prefix)
    if(_tail STREQUAL _tool_tail)
      add_test(NAME install_prefix_check
               COMMAND "${CMAKE_COMMAND}" -DBUILD_DIR=${PROJECT_BINARY_DIR}
                       -DBUILT_FOR_PREFIX=${_built_for_prefix}
                       -P "${CMAKE_CURRENT_LIST_DIR}/InstallPrefixCheckTest.cmake")
    endif()
  endif()
endif()
