# The workspace on xdg-open, started through the posix_spawn launcher. Kept apart from
# backends/CMakeLists.txt and included from there; the guard keeps a second include harmless.
include_guard(GLOBAL)

add_library(backend_workspace_xdg_open STATIC "${CMAKE_CURRENT_LIST_DIR}/workspace_xdg_open.cc")
target_link_libraries(backend_workspace_xdg_open
  PUBLIC installer_plugins platform
  PRIVATE Threads::Threads)

brelm_add_test(workspace_xdg_open_test
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/workspace_xdg_open_test.cc"
  LIBS backend_workspace_xdg_open backend_process_posix_spawn)
