// The FINAL CUT toolkit, for this front end's files.
//
// The toolkit's headers pull in <linux/wait.h>, whose P_ALL, P_PID and P_PGID macros break the
// C library's <sys/wait.h> when that comes later (as GoogleTest's headers bring it). Taking
// <sys/wait.h> first keeps both usable in any order of includes.
#pragma once

// clang-format off
#include <sys/wait.h>
#include <final/final.h>
// clang-format on
