# The Windows build with MinGW-w64: what differs from the Linux one, included
# by the top-level CMakeLists before any target exists. Cross-built from
# Debian (the toolchain files beside this one) it makes what ships, the
# panel (a window of native controls) included.

set(ORUAPI_FUZZ OFF CACHE BOOL "" FORCE)
set(ORUAPI_SANITIZE OFF CACHE BOOL "" FORCE)
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# The benchmarks are not cross-built.
set(ORUAPI_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# Tests run under an emulator (Wine); a build without one (x86: this kernel
# runs no 32-bit code) is checked statically by scripts/windows-test.sh.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(ORUAPI_BUILD_TESTS OFF CACHE BOOL "" FORCE)
endif()

# Every program and the DLL carry their C++ runtime, libgcc and winpthread:
# they import system DLLs only.
add_link_options(-static -static-libgcc -static-libstdc++)

# CLI11 is header-only: its Debian headers serve the cross build as they are,
# without letting the rest of /usr/include in.
set(ORUAPI_CLI11_INCLUDE ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${ORUAPI_CLI11_INCLUDE})
file(CREATE_LINK /usr/include/CLI ${ORUAPI_CLI11_INCLUDE}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ORUAPI_CLI11_INCLUDE})
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "" FORCE)

# GoogleTest built for MinGW from Debian's googletest sources, without the
# project's -Werror.
if(ORUAPI_BUILD_TESTS)
  set(ORUAPI_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ORUAPI_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gmock ALIAS gmock)
  endif()
endif()
