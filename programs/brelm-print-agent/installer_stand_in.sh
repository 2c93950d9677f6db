#!/bin/sh
# The installer as the tests' copy of the print agent finds it beside itself: says it was started.
echo started >>"$BRELM_TEST_INSTALLER_MARK"
