# SPDX-License-Identifier: MIT
# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): its programs run under
# Wine for the tests (GoogleTest is built for it by cmake/googletest.cmake). Included by the
# top-level CMakeLists.txt when WIN32, before any target; cmake/windows-package.cmake makes
# the package.

if(CMAKE_CROSSCOMPILING)
    # Tests and test discovery run each Windows program through build/wine-run, which keeps
    # the Wine prefix inside the build tree.
    find_program(COLFIT_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(COLFIT_WINE wine64 REQUIRED)
    get_filename_component(wine_dir "${COLFIT_WINE}" DIRECTORY)
    find_program(COLFIT_WINESERVER NAMES wineserver64 wineserver HINTS "${wine_dir}" REQUIRED)
    set(COLFIT_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
    # The prefix takes Wine some seconds to make; the build makes it beside the compiler.
    add_custom_command(OUTPUT ${COLFIT_WINEPREFIX}/colfit-ready
        COMMAND ${CMAKE_BINARY_DIR}/wine-run --prepare
        COMMENT "Preparing the Wine prefix")
    add_custom_target(wine_prefix ALL DEPENDS ${COLFIT_WINEPREFIX}/colfit-ready)
endif()
