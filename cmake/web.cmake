# Building for a web page with Emscripten: the libraries and the page's
# module only. The engine reports failures with C++ exceptions, so catching
# is on (JavaScript-emulated: Asyncify cannot be combined with wasm
# exceptions).
set(ORUAPI_BUILD_TESTS OFF)
set(ORUAPI_BUILD_BENCH OFF)
set(ORUAPI_BUILD_PANEL OFF)
set(ORUAPI_BUILD_TOOL OFF)
set(ORUAPI_BUILD_MANPAGES OFF)
# The deepest suspended call of the page's tests fits in 4 KiB; 64 KiB
# leaves room for paths they do not take.
set(ORUWEB_ASYNCIFY_STACK 65536 CACHE STRING
  "Bytes kept for the stack of a suspended call")
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=0)
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0)
