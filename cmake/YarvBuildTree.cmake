# How the tree's libraries are linked, and what keeps a sanitized debug tree small on disk.
#
# Linked statically, every test program carries its own copy of each library it reaches, and a sanitized
# object is mostly data: the undefined-behaviour checks leave a source-location record for each check site,
# kept per object even for inline code the linker folds, each one a run-time relocation in a position
# independent program. A hundred programs so hold a hundred copies of the same libraries (18 GB in all).
# Shared libraries hold them once, and compressed debug sections shrink the objects by a fifth (3.6 GB).
# Those run-time relocations, packed into a bitmap, take a quarter less of each library and program; the
# test programs' own objects are kept small in tests/CMakeLists.txt.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

if(PROJECT_IS_TOP_LEVEL AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_yarv_shared_default ON)
else()
  set(_yarv_shared_default OFF)
endif()
# The release tree (the run command, the benchmarks) stays static: a program that is measured or shipped
# resolves nothing at start.
option(YARV_SHARED_LIBRARIES "Build the project's libraries as shared libraries" ${_yarv_shared_default})
if(YARV_SHARED_LIBRARIES)
  set(YARV_LIBRARY_TYPE SHARED)
  # Every library a program names is loaded, so the publications of one it does not call still run.
  add_link_options(LINKER:--no-as-needed)
else()
  set(YARV_LIBRARY_TYPE STATIC)
endif()

check_cxx_compiler_flag(-gz YARV_COMPILER_HAS_GZ)
check_linker_flag(CXX -gz YARV_LINKER_HAS_GZ)
if(YARV_COMPILER_HAS_GZ AND YARV_LINKER_HAS_GZ)
  add_compile_options($<$<CONFIG:Debug>:-gz>)
  add_link_options($<$<CONFIG:Debug>:-gz>)
endif()

check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" YARV_LINKER_HAS_RELR)
if(YARV_LINKER_HAS_RELR)
  add_link_options($<$<CONFIG:Debug>:-Wl,-z,pack-relative-relocs>)
endif()
