# SPDX-License-Identifier: MIT
# Installs the empty configuration file and the link to it beside the program; run by
# `cmake --install` with COLFIT_CONFIG_DIR (relative to the prefix, or absolute),
# COLFIT_CONFIG_LINK (the link's target) and COLFIT_BINDIR set by install.cmake.

if(IS_ABSOLUTE "${COLFIT_CONFIG_DIR}")
    set(config "$ENV{DESTDIR}${COLFIT_CONFIG_DIR}/colfit.cfg")
else()
    set(config "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${COLFIT_CONFIG_DIR}/colfit.cfg")
endif()
set(link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${COLFIT_BINDIR}/colfit.cfg")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${config}" "${link}")

# The administrator's edits survive a new install.
if(EXISTS "${config}" OR IS_SYMLINK "${config}")
    message(STATUS "Kept: ${config}")
else()
    message(STATUS "Installing: ${config}")
    get_filename_component(config_dir "${config}" DIRECTORY)
    file(MAKE_DIRECTORY "${config_dir}")
    file(WRITE "${config}" "")
endif()

# A file of its own at the link's place, from an older install, is the administrator's too:
# it stays, and the program goes on reading it.
if(IS_SYMLINK "${link}" OR NOT EXISTS "${link}")
    message(STATUS "Installing: ${link} -> ${COLFIT_CONFIG_LINK}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${COLFIT_CONFIG_LINK}" "${link}" SYMBOLIC)
else()
    message(STATUS "Kept: ${link}, a file of its own, which the program reads")
endif()
