# The binary package's description from debian/control, its one source:
# QUAD3_SYNOPSIS, the first line, and QUAD3_LONG_DESCRIPTION, the paragraphs
# below it as plain text (the leading space gone, a lone "." an empty line).
file(READ ${CMAKE_CURRENT_LIST_DIR}/../debian/control control)
if(NOT control MATCHES "\nDescription: ([^\n]+)\n((( [^\n]*)\n)+)")
  message(FATAL_ERROR "debian/control: no Description with a long description")
endif()
set(QUAD3_SYNOPSIS "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) \\.?" "\\1" QUAD3_LONG_DESCRIPTION "${CMAKE_MATCH_2}")
string(STRIP "${QUAD3_LONG_DESCRIPTION}" QUAD3_LONG_DESCRIPTION)
