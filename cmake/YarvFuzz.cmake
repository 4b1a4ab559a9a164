# The libFuzzer build. Every library of the tree is compiled with the fuzzer's coverage instrumentation, so
# libFuzzer is guided by the code a target reaches, not only by its harness; the harness alone links the
# fuzzer's main (fuzz/CMakeLists.txt).
option(YARV_FUZZ "Build libFuzzer programs (needs clang)" OFF)
if(YARV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "YARV_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang 14 cannot emit the function-type check's prologue for coroutines once they carry coverage
  # ("Cannot represent a difference across sections"); the check is left out of this build only.
  if(YARV_SANITIZE)
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
