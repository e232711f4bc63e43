# oruchip.dll: the export table is the .def file, a version resource carries
# the project's version; beside it the import libraries for MinGW and MSVC.
oru_dll_library(oruchip ${CMAKE_CURRENT_LIST_DIR})
