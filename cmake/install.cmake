# SPDX-License-Identifier: MIT
# Installation layout and the checks of what gets installed.
#
#   cmake --install BUILD [--prefix PREFIX]    (DESTDIR is honoured)
#     PREFIX/bin/colfit
#     PREFIX/etc/colfit.cfg                  the configuration file, empty, never overwritten
#     PREFIX/bin/colfit.cfg                  a link to it, where the program looks
#     PREFIX/share/man/man1/colfit.1         and PREFIX/share/man/ja/man1/colfit.1
#     PREFIX/share/bash-completion/completions/colfit
#     PREFIX/share/zsh/site-functions/_colfit         (COLFIT_ZSH_COMPLETION_DIR)
#     PREFIX/share/fish/vendor_completions.d/colfit.fish
#     PREFIX/share/doc/colfit/           README.md, LICENSE and the examples
#
# The Debian package is built from debian/ with dpkg-buildpackage, which installs the same
# tree under /usr with the configuration file in /etc.

include(GNUInstallDirs)

set(COLFIT_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions
    CACHE STRING "Where the zsh completion goes, relative to the prefix or absolute")
option(COLFIT_INSTALL_LICENSE "Install LICENSE with the documentation" ON)

install(TARGETS colfit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/colfit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/ja/colfit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/colfit
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/_colfit
        DESTINATION ${COLFIT_ZSH_COMPLETION_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/colfit.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(COLFIT_INSTALL_LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The configuration file lives with the other settings (PREFIX/etc, or /etc for a prefix of
# /usr), and the program, which reads the file beside its executable, finds it through the
# link PREFIX/bin/colfit.cfg. An installed file may hold the administrator's edits, so a
# new install never overwrites it; a link crosses from /usr to /etc absolutely, and stays
# relative under any other prefix so that the installed tree can be moved.
# Windows has no such links: there the file stands beside colfit.exe, as the Windows
# package lays it out.
if(NOT WIN32)
    if(CMAKE_INSTALL_FULL_SYSCONFDIR STREQUAL "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}")
        set(colfit_config_dir ${CMAKE_INSTALL_SYSCONFDIR})
        file(RELATIVE_PATH colfit_config_link "/p/${CMAKE_INSTALL_BINDIR}"
             "/p/${CMAKE_INSTALL_SYSCONFDIR}/colfit.cfg")
    else()
        set(colfit_config_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR})
        set(colfit_config_link ${CMAKE_INSTALL_FULL_SYSCONFDIR}/colfit.cfg)
    endif()
    install(CODE "set(COLFIT_CONFIG_DIR \"${colfit_config_dir}\")
    set(COLFIT_CONFIG_LINK \"${colfit_config_link}\")
    set(COLFIT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
    install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_config.cmake)
endif()
