# oruchip.dll: the export table is the .def file; beside it the MinGW import
# library liboruchip.dll.a, made from the same file so that an x86 client
# compiled with the header (__stdcall, decorated) finds the plain names.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ORUCHIP_DEF ${CMAKE_CURRENT_LIST_DIR}/oruchip-x86.def)
  target_link_options(oruchip PRIVATE "LINKER:--kill-at")
  set(ORUCHIP_DLLTOOL_MACHINE i386)
  set(ORUCHIP_DLLTOOL_KILL_AT --kill-at)
else()
  set(ORUCHIP_DEF ${CMAKE_CURRENT_LIST_DIR}/oruchip.def)
  set(ORUCHIP_DLLTOOL_MACHINE i386:x86-64)
  set(ORUCHIP_DLLTOOL_KILL_AT)
endif()
target_sources(oruchip PRIVATE ${ORUCHIP_DEF})
target_link_options(oruchip PRIVATE "LINKER:--no-undefined")
set_target_properties(oruchip PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a"
  LINK_DEPENDS ${ORUCHIP_DEF})
add_custom_command(TARGET oruchip POST_BUILD
  COMMAND ${ORUAPI_DLLTOOL} --machine ${ORUCHIP_DLLTOOL_MACHINE} ${ORUCHIP_DLLTOOL_KILL_AT}
    --input-def ${ORUCHIP_DEF} --dllname oruchip.dll
    --output-lib $<TARGET_LINKER_FILE:oruchip>
  COMMENT "Import library liboruchip.dll.a"
  VERBATIM)
