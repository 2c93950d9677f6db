# The process launcher on posix_spawn. Kept apart from backends/CMakeLists.txt so that it can be
# included from there; the guard lets an early include elsewhere stay harmless.
include_guard(GLOBAL)

add_library(backend_process_posix_spawn STATIC "${CMAKE_CURRENT_LIST_DIR}/process_posix_spawn.cc")
target_link_libraries(backend_process_posix_spawn PUBLIC platform)

brelm_add_test(process_posix_spawn_test
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/process_posix_spawn_test.cc"
  LIBS backend_process_posix_spawn)
