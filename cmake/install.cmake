# Installation layout, the Debian package, and the checks of what gets installed.
#
#   cmake --install BUILD [--prefix PREFIX]    (DESTDIR is honoured)
#     PREFIX/bin/colfit
#     PREFIX/share/man/man1/colfit.1
#     PREFIX/share/bash-completion/completions/colfit
#     PREFIX/share/doc/colfit/           README.md and the examples
#   cpack -G DEB  (in BUILD)              colfit_VERSION_ARCH.deb, installed under /usr
#
# The program reads its configuration file beside its own executable (PREFIX/bin/colfit.cfg);
# nothing installs that file, it is the administrator's to write.

include(GNUInstallDirs)

install(TARGETS colfit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/colfit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/colfit
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME colfit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "colfit developers")
set(CPACK_PACKAGE_CONTACT "colfit developers <colfit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "column-preserving width converter for Shift-JIS text")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "colfit developers <colfit@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack writes the summary as the synopsis line and indents these lines beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "colfit is a filter for Japanese text in the Shift-JIS encoding. It turns
full-width ASCII letters, digits and symbols into their one-column forms and
half-width katakana into full-width ones (joining voiced and semi-voiced
marks), and re-spaces runs of blanks so that columnar text keeps its layout.
It reads default options from a configuration file beside the executable,
splits its own words and expands wildcard words with its own pattern
language.")
# The library dependencies are read off the binary when the tool for it is there.
find_program(COLFIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(COLFIT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

# Checks of the manual page, the completion and the installed tree.
if(COLFIT_TESTS)
    add_test(NAME docs_manpage
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/docs_manpage.sh
                     ${PROJECT_SOURCE_DIR}/docs/colfit.1 $<TARGET_FILE:colfit>)
    add_test(NAME docs_completion
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/docs_completion.sh
                     ${PROJECT_SOURCE_DIR}/docs/completion/colfit)
    add_test(NAME docs_install
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/docs_install.sh
                     ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(docs_manpage docs_completion docs_install
                         PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
