# SPDX-License-Identifier: MIT
# The Windows package, colfit-VERSION-win64.zip: one folder holding colfit.exe, the README,
# the licence and the manual as text. Included by the top-level CMakeLists.txt when WIN32.
find_program(COLFIT_GROFF groff)
set(manual_text ${CMAKE_BINARY_DIR}/colfit.txt)
if(COLFIT_GROFF)
    add_custom_command(OUTPUT ${manual_text}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${COLFIT_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/docs/colfit.1
                -DOUTPUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/colfit.1 ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
        COMMENT "Rendering the manual as text")
    add_custom_target(manual_text ALL DEPENDS ${manual_text})
    install(FILES ${manual_text} DESTINATION .)
endif()
install(TARGETS colfit RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME colfit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME colfit-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
