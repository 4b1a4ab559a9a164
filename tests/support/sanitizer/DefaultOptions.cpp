// The test programs' undefined-behaviour checks trap where they fail (tests/CMakeLists.txt): the address
// sanitizer's runtime reports the trap with its stack, as it reports a fault of its own. Weak, so that a test
// program can name options of its own (it then names handle_sigill=1 among them).
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "handle_sigill=1"; }
