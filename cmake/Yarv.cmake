# Project helpers: every library is a static library made of the sources of its folder.

# yarv_library(<name> [DIR <dir>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# Sources are every *.cpp below DIR (default: the current folder, without sub-folders that
# have a CMakeLists.txt of their own). Headers are included from the repository root
# ("engine/core/SceneObject.h").
function(yarv_library name)
  cmake_parse_arguments(Y "" "DIR" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT Y_DIR)
    set(Y_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(Y_SOURCES)
    set(srcs ${Y_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${Y_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${Y_DEPS} PRIVATE ${Y_PRIVATE_DEPS})
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt.
function(yarv_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# yarv_test(<name> SOURCES <files...> LIBS <targets...> [LABEL <label>])
# One test executable; its tests are discovered one by one and labelled with the
# top folder under tests/ unless LABEL is given.
function(yarv_test name)
  cmake_parse_arguments(Y "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT Y_LABEL)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" Y_LABEL "${rel}")
  endif()
  if(NOT Y_TIMEOUT)
    set(Y_TIMEOUT 120)
  endif()
  add_executable(${name} ${Y_SOURCES})
  target_link_libraries(${name} PRIVATE ${Y_LIBS} yarv_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${Y_LABEL}" TIMEOUT ${Y_TIMEOUT}
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# yarv_bench(<name> SOURCES <files...> LIBS <targets...>)
function(yarv_bench name)
  cmake_parse_arguments(Y "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${Y_SOURCES})
  target_link_libraries(${name} PRIVATE ${Y_LIBS} yarv_bench_support benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY YARV_BENCHMARKS ${name})
endfunction()
