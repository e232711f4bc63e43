# oruapi.dll: the export table is the .def file (exactly the 23 names), the
# entry routine runs the load-time step, a version resource carries the
# project's version. Beside it: the import libraries for MinGW
# (liboruapi.dll.a) and MSVC (oruapi.lib).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ORUAPI_DEF ${CMAKE_CURRENT_LIST_DIR}/oruapi-x86.def)
  target_link_options(oruapi PRIVATE "LINKER:--kill-at")
  set(ORUAPI_DLLTOOL_MACHINE i386)
  set(ORUAPI_DLLTOOL_KILL_AT --kill-at)
else()
  set(ORUAPI_DEF ${CMAKE_CURRENT_LIST_DIR}/oruapi.def)
  set(ORUAPI_DLLTOOL_MACHINE i386:x86-64)
  set(ORUAPI_DLLTOOL_KILL_AT)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)
target_sources(oruapi PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dll_main.cpp ${ORUAPI_DEF}
  ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
target_include_directories(oruapi PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${PROJECT_SOURCE_DIR})
target_link_options(oruapi PRIVATE "LINKER:--no-undefined")
set_target_properties(oruapi PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a"
  LINK_DEPENDS ${ORUAPI_DEF})

# Both import libraries come from the .def file: on x86 a client compiled
# with the header calls _OruCheck@4, which they resolve to the DLL's plain
# OruCheck (the import library of the link itself would name _OruCheck).
add_custom_command(TARGET oruapi POST_BUILD
  COMMAND ${ORUAPI_DLLTOOL} --machine ${ORUAPI_DLLTOOL_MACHINE} ${ORUAPI_DLLTOOL_KILL_AT}
    --input-def ${ORUAPI_DEF} --dllname oruapi.dll
    --output-lib $<TARGET_LINKER_FILE:oruapi>
  COMMAND ${ORUAPI_DLLTOOL} --machine ${ORUAPI_DLLTOOL_MACHINE} ${ORUAPI_DLLTOOL_KILL_AT}
    --input-def ${ORUAPI_DEF} --dllname oruapi.dll
    --output-lib $<TARGET_FILE_DIR:oruapi>/oruapi.lib
  COMMENT "Import libraries liboruapi.dll.a (MinGW) and oruapi.lib (MSVC)"
  VERBATIM)
