# SPDX-License-Identifier: MIT
# Renders the manual page as plain UTF-8 text with CR LF line ends, as Windows editors show it:
# cmake -DGROFF=... -DPAGE=docs/colfit.1 -DOUTPUT=colfit.txt -P cmake/render-manual.cmake
# (-k: the page may hold Japanese text in UTF-8)
execute_process(COMMAND ${GROFF} -k -man -Tutf8 -P-cbou -ww ${PAGE}
    OUTPUT_VARIABLE text RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff failed on ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
