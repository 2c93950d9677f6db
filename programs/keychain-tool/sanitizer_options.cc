// In the sanitizer build only: the tool's allocations are unwound in full, so that a leak inside
// the system's libraries (built without frame pointers) shows whose it is and can be told apart
// from ours (testing/lsan-suppressions.txt). The tool runs for moments; the cost does not matter.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
