# cmake -DLICENSE=LICENSE -DOUTPUT=copyright -P copyright.cmake
# The MIT licence at the root in Debian's machine-readable format, as
# debian/copyright must have it (a test compares them, so that the two never
# disagree). Debian calls this licence "Expat".
file(READ ${LICENSE} text)
if(NOT text MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "${LICENSE} is not the MIT licence with one copyright line")
endif()
set(holders ${CMAKE_MATCH_1})
set(body ${CMAKE_MATCH_2})
# Continuation lines start with a space, and an empty line is a lone ".".
string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quad3

Files: *
Copyright: ${holders}
License: Expat
 ${body}
")
