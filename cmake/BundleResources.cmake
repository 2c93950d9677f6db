# brelm_copy_bundle_resources(TARGET BUNDLE_DIR): lays out the bundle around TARGET's library
# with the files of resources/, refreshed whenever one of them changes.
function(brelm_copy_bundle_resources target bundle_dir)
  set(src "${PROJECT_SOURCE_DIR}/resources")
  set(files
    "Info.json|Contents/Info.json"
    "MyInstallerPane.view.json|Contents/Resources/MyInstallerPane.view.json"
    "en.lproj/Localizable.strings|Contents/Resources/en.lproj/Localizable.strings"
    "fr.lproj/Localizable.strings|Contents/Resources/fr.lproj/Localizable.strings"
    "de.lproj/Localizable.strings|Contents/Resources/de.lproj/Localizable.strings")
  set(outputs "")
  foreach(entry IN LISTS files)
    string(REPLACE "|" ";" pair "${entry}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT "${bundle_dir}/${to}"
      COMMAND ${CMAKE_COMMAND} -E copy "${src}/${from}" "${bundle_dir}/${to}"
      DEPENDS "${src}/${from}" VERBATIM)
    list(APPEND outputs "${bundle_dir}/${to}")
  endforeach()
  add_custom_target(${target}_resources DEPENDS ${outputs})
  add_dependencies(${target} ${target}_resources)
endfunction()
