# SPDX-License-Identifier: MIT
# GoogleTest built with the target's compiler from Debian's sources (googletest), for a
# cross-compiled build: Debian's libgtest-dev holds the library for the build machine only.
# Included by the top-level CMakeLists.txt before the tests.
set(COLFIT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${COLFIT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
# Its own code is not held to the project's warnings (GCC 12 reports false -Wrestrict overlaps
# in it for aarch64).
foreach(target gtest gtest_main)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF COMPILE_OPTIONS -w)
endforeach()
