# The installed desktop entry names and describes the installer in French and German too, and is
# a valid entry.   cmake -DENTRY=build/packaging/brelm-printers-installer.desktop
#                         [-DVALIDATE=desktop-file-validate] -P DesktopEntryTest.cmake
# -DEXEC=COMMAND: the command line the entry must start (the autostart entry's).
file(STRINGS "${ENTRY}" _lines)
set(_wanted
  "Name=BRELM Printers Installer"
  "Name[fr]=Installation des imprimantes BRELM"
  "Name[de]=BRELM-Druckerinstallation"
  "Comment[fr]=Configurer les imprimantes de l'organisation avec votre compte BRELM"
  "Comment[de]=Die Drucker der Organisation mit Ihrem BRELM-Konto einrichten"
  "GenericName[de]=Druckereinrichtung"
  "Keywords[fr]=imprimante\\;impression\\;BRELM\\;compte\\;")
if(EXEC)
  list(APPEND _wanted "Exec=${EXEC}")
endif()
set(_failed FALSE)
foreach(line IN LISTS _wanted)
  list(FIND _lines "${line}" _found)
  if(_found EQUAL -1)
    message(SEND_ERROR "the desktop entry lacks the line: ${line}")
    set(_failed TRUE)
  endif()
endforeach()
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${ENTRY}" RESULT_VARIABLE _result
                  OUTPUT_VARIABLE _said ERROR_VARIABLE _said)
  if(NOT _result EQUAL 0)
    message(SEND_ERROR "desktop-file-validate refuses the entry:\n${_said}")
  endif()
endif()
