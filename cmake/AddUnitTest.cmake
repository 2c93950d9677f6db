# brelm_add_test(NAME SOURCES... LIBS... [PROPERTIES CTEST_PROPERTIES...]): one GoogleTest binary,
# each of its tests registered with CTest as NAME.Suite.Test. The bundle's texts follow the
# user's language, so tests run in English whatever the developer's own.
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
    PROPERTIES TIMEOUT 300 ENVIRONMENT "LANGUAGE=en" ${ARG_PROPERTIES})
endfunction()

if(BRELM_BUILD_TESTS)
  add_test(NAME build_settings_check
           COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettingsTest.cmake")
endif()
