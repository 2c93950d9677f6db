# Checks that a manual page names every option and sub-command that the program's --help gives,
# so that the page cannot fall behind the program.
#   cmake -DPROGRAM=build/bin/installer-host -DPAGE=build/packaging/installer-host.1 -P ...

execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${result})")
endif()
file(READ "${PAGE}" page)
string(REPLACE "\\-" "-" page "${page}")

# Brackets would end up inside the list's items; blanks do the same job here.
string(REGEX REPLACE "[][|]" " " help "${help}")
string(REGEX MATCHALL "(^|[ \n])(--?[A-Za-z][A-Za-z-]*|[a-z]+-internet-password)" words "${help}")
set(missing "")
foreach(word IN LISTS words)
  string(STRIP "${word}" word)
  string(FIND "${page}" "${word}" at)
  if(at EQUAL -1)
    list(APPEND missing "${word}")
  endif()
endforeach()
list(REMOVE_DUPLICATES missing)
if(missing)
  message(FATAL_ERROR "${PAGE} does not name what ${PROGRAM} --help gives: ${missing}")
endif()
list(LENGTH words count)
message(STATUS "${count} names of the usage found in the page")
