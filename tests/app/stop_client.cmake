cmake_minimum_required(VERSION 3.25)
# Starts the client with no frame limit, sends SIGTERM after a second (SIGKILL 10 s later if it is still
# there) and expects a clean stop: exit code 0 and its closing line.
find_program(TIMEOUT timeout REQUIRED)
file(REMOVE_RECURSE ${TMP})
file(MAKE_DIRECTORY ${TMP}/package ${TMP}/data)
execute_process(COMMAND ${TIMEOUT} --preserve-status -k 10 -s TERM 1
                        ${CLIENT} --package ${TMP}/package --data ${TMP}/data --fps 60
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
file(REMOVE_RECURSE ${TMP})
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "exit code ${code}, expected 0\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT "${out}${err}" MATCHES "stopped after [1-9][0-9]* frames")
  message(FATAL_ERROR "no closing line\nstdout: ${out}\nstderr: ${err}")
endif()
