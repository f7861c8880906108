# SPDX-License-Identifier: MIT
# The tables of UTF-8 mode are generated at build time by tools/make_unicode_tables.cpp from
# the Unicode data that Debian's unicode-data package installs and from glibc's CP932
# converter; the generated source joins the library's sources.
set(COLFIT_UNICODE_DATA /usr/share/unicode CACHE PATH "Directory of UnicodeData.txt and EastAsianWidth.txt")
foreach(file UnicodeData.txt EastAsianWidth.txt)
    if(NOT EXISTS ${COLFIT_UNICODE_DATA}/${file})
        message(FATAL_ERROR "${COLFIT_UNICODE_DATA}/${file} is missing: install unicode-data "
                            "(apt-get install unicode-data) or set COLFIT_UNICODE_DATA")
    endif()
endforeach()

set(unicode_tables_source ${CMAKE_BINARY_DIR}/generated/unicode_tables.cpp)
if(CMAKE_CROSSCOMPILING)
    # The generator runs on the build machine, so it is built with the build machine's compiler.
    set(COLFIT_HOST_CXX c++ CACHE STRING "C++ compiler for tools run during the build")
    set(unicode_tables_tool ${CMAKE_BINARY_DIR}/generated/make_unicode_tables)
    add_custom_command(OUTPUT ${unicode_tables_tool}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
        COMMAND ${COLFIT_HOST_CXX} -std=c++20 -O2 -o ${unicode_tables_tool}
                ${PROJECT_SOURCE_DIR}/tools/make_unicode_tables.cpp
        DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_unicode_tables.cpp
        COMMENT "Building the Unicode table generator for the build machine")
else()
    add_executable(make_unicode_tables ${PROJECT_SOURCE_DIR}/tools/make_unicode_tables.cpp)
    # The generator is a build tool: it is built without the sanitizers of the library.
    set_target_properties(make_unicode_tables PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
    set(unicode_tables_tool $<TARGET_FILE:make_unicode_tables>)
endif()
add_custom_command(OUTPUT ${unicode_tables_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${unicode_tables_tool} ${COLFIT_UNICODE_DATA} ${unicode_tables_source}
    DEPENDS ${unicode_tables_tool} ${COLFIT_UNICODE_DATA}/UnicodeData.txt
            ${COLFIT_UNICODE_DATA}/EastAsianWidth.txt
    COMMENT "Generating the code page 932 and Unicode width tables")
list(APPEND colfit_sources ${unicode_tables_source})
# Targets in other directories that compile the generated source depend on this one.
add_custom_target(unicode_tables DEPENDS ${unicode_tables_source})
