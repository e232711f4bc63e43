# Cross build for 64-bit Windows with MinGW-w64. The -posix compilers are
# named on purpose: the plain names use the win32 thread model, which has no
# std::mutex. Programs run under Wine (wine-run.sh) when ctest calls them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ORUAPI_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
