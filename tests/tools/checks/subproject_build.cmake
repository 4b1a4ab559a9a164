cmake_minimum_required(VERSION 3.25)
# Configures the parent fixture with GoogleTest and Google Benchmark made unfindable (a REQUIRED search
# for either then fails the configure step), builds its program alone and runs it.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYARV_ROOT=${ROOT}
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "the parent project does not configure (${code}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target parent_app
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 400)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "the parent project does not build (${code}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${WORK}/parent_app RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 30)
if(NOT code STREQUAL "0" OR NOT out MATCHES "rows=2")
  message(FATAL_ERROR "the parent's program failed (${code}):\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
