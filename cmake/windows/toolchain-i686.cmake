# Cross build for 32-bit Windows (x86) with MinGW-w64, -posix thread model.
# Nothing built here can run on this kernel (no 32-bit execution), so this
# build has no emulator and is checked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(ORUAPI_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
