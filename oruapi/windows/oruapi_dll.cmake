# oruapi.dll: the export table is the .def file (exactly the 23 names), the
# entry routine runs the load-time step, a version resource carries the
# project's version; beside it the import libraries for MinGW and MSVC.
oru_dll_library(oruapi ${CMAKE_CURRENT_LIST_DIR})
target_sources(oruapi PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dll_main.cpp)
target_include_directories(oruapi PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${PROJECT_SOURCE_DIR})
