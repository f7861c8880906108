# SPDX-License-Identifier: MIT
# The Windows package, colfit-VERSION-win64.zip: one folder holding colfit.exe, the README and the Windows page,
# the licence and the manual as text, in English and in Japanese. Included by the top-level
# CMakeLists.txt when WIN32.
find_program(COLFIT_GROFF groff)
if(COLFIT_GROFF)
    # The manual in English and in Japanese: colfit.txt and colfit-ja.txt.
    set(manual_texts "")
    foreach(page colfit.1 ja/colfit.1)
        string(REPLACE "ja/colfit.1" "colfit-ja.txt" text ${page})
        string(REPLACE "colfit.1" "colfit.txt" text ${text})
        set(text ${CMAKE_BINARY_DIR}/${text})
        add_custom_command(OUTPUT ${text}
            COMMAND ${CMAKE_COMMAND} -DGROFF=${COLFIT_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/docs/${page}
                    -DOUTPUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
            DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
            COMMENT "Rendering docs/${page} as text")
        list(APPEND manual_texts ${text})
    endforeach()
    add_custom_target(manual_text ALL DEPENDS ${manual_texts})
    install(FILES ${manual_texts} DESTINATION .)
endif()
install(TARGETS colfit RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME colfit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME colfit-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
