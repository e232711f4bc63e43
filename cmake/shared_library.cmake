# What liboruapi and liboruchip share as shared libraries: how each is linked
# for ELF systems and for Windows, and how each is installed.

include(CMakePackageConfigHelpers)

# An ELF shared library exporting exactly the names of its version script,
# with every symbol it uses resolved at its own link. Clang leaves the
# sanitizer runtime out of shared libraries (the program that loads them
# carries it), so a sanitized Clang build leaves that check to the others.
function(oru_elf_library target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  if(NOT (ORUAPI_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE "LINKER:--no-undefined" "LINKER:-z,defs")
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${map})
endfunction()

# A DLL whose export table is <target>.def (<target>-x86.def on x86, where
# the names are __stdcall and undecorated) in folder, with the version
# resource made from folder/version.rc.in. Beside it the import libraries for
# MinGW (lib<target>.dll.a) and MSVC (<target>.lib), both made from the .def
# file: on x86 a client compiled with the header calls the decorated name,
# _Name@n, which they resolve to the DLL's plain Name (the import library of
# the link itself would name _Name).
function(oru_dll_library target folder)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(def ${folder}/${target}-x86.def)
    target_link_options(${target} PRIVATE "LINKER:--kill-at")
    set(dlltool_args --machine i386 --kill-at)
  else()
    set(def ${folder}/${target}.def)
    set(dlltool_args --machine i386:x86-64)
  endif()
  configure_file(${folder}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)
  target_sources(${target} PRIVATE ${def} ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a"
    LINK_DEPENDS ${def})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ORUAPI_DLLTOOL} ${dlltool_args} --input-def ${def} --dllname ${target}.dll
      --output-lib $<TARGET_LINKER_FILE:${target}>
    COMMAND ${ORUAPI_DLLTOOL} ${dlltool_args} --input-def ${def} --dllname ${target}.dll
      --output-lib $<TARGET_FILE_DIR:${target}>/${target}.lib
    COMMENT "Import libraries lib${target}.dll.a (MinGW) and ${target}.lib (MSVC)"
    VERBATIM)
endfunction()

# Installs target with its public header, and a CMake package (namespace
# <target>::, made from cmake/<target>Config.cmake.in) and a pkg-config file
# (cmake/<target>.pc.in) that find it. The pkg-config file names its prefix
# relative to its own folder, so an install under any --prefix (or unpacked
# anywhere) stays consistent.
function(oru_install_library target)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  install(TARGETS ${target} EXPORT ${target}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${package_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${target}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    DESTINATION ${package_dir})

  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
    set(PC_PREFIX "\${pcfiledir}/${to_prefix}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${target}.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
