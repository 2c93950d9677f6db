# For the scripts that run a check on a table of settings (CheckBuildSettingsTest.cmake,
# PackageSettingsTest.cmake): one case of the table, taken apart.
#
# brelm_settings_case(CASE GOOD): CASE is "NAME=value|expected" or "NAME=value|expected|pattern";
# GOOD names the list of good settings, "NAME=value" each. Sets case_assignment ("NAME=value"),
# case_name, case_expected, case_pattern ("" when the case has none) and case_others: the good
# settings but the one CASE names, which CASE's value replaces.
macro(brelm_settings_case case good)
  string(REPLACE "|" ";" _case_parts "${case}")
  list(GET _case_parts 0 case_assignment)
  list(GET _case_parts 1 case_expected)
  set(case_pattern "")
  list(LENGTH _case_parts _case_fields)
  if(_case_fields GREATER 2)
    list(GET _case_parts 2 case_pattern)
  endif()
  string(REGEX MATCH "^[^=]+" case_name "${case_assignment}")
  set(case_others "")
  foreach(_case_setting IN LISTS ${good})
    if(NOT _case_setting MATCHES "^${case_name}=")
      list(APPEND case_others "${_case_setting}")
    endif()
  endforeach()
endmacro()
