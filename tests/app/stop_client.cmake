cmake_minimum_required(VERSION 3.25)
# Starts the client with no frame limit at FPS frames a second (60 unless given), sends SIGNAL (TERM unless
# given) after three seconds (time for a sanitized build on a loaded machine to reach its frames; SIGKILL 10 s
# later if it is still there) and expects a clean stop: exit code 0 and its closing line. At a pace far slower than a frame a second the signal arrives during the pacing wait.
find_program(TIMEOUT timeout REQUIRED)
if(NOT DEFINED FPS)
  set(FPS 60)
endif()
if(NOT DEFINED SIGNAL)
  set(SIGNAL TERM)
endif()
file(REMOVE_RECURSE ${TMP})
file(MAKE_DIRECTORY ${TMP}/package ${TMP}/data)
execute_process(COMMAND ${TIMEOUT} --preserve-status -k 10 -s ${SIGNAL} 3
                        ${CLIENT} --package ${TMP}/package --data ${TMP}/data --fps ${FPS}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
file(REMOVE_RECURSE ${TMP})
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "exit code ${code}, expected 0\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT "${out}${err}" MATCHES "stopped after [1-9][0-9]* frames")
  message(FATAL_ERROR "no closing line\nstdout: ${out}\nstderr: ${err}")
endif()
