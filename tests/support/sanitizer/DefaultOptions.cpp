// The test programs' undefined-behaviour checks trap where they fail (tests/CMakeLists.txt): the address
// sanitizer's runtime reports the trap with its stack, as it reports a fault of its own.
extern "C" const char* __asan_default_options() { return "handle_sigill=1"; }
