# The layers as the build must keep them: no file of the program's own layers
# or of what the hosts share includes a platform header, the console models
# the PC and knows nothing of terminals (no escape-sequence decoding: no
# decoder, no sequence rows), no host includes anything of app/ (tools/, the
# build's own programs, may), and
# the program links exactly one host and not the test host.
#   cmake -DROOT=<source tree> -DPROGRAM_LIBRARIES=<libraries, comma-separated> -P check_layers.cmake

cmake_minimum_required(VERSION 3.20)

set(platform_headers
  "termios\\.h|termio\\.h|unistd\\.h|sys/[^>\"]+|poll\\.h|signal\\.h|fcntl\\.h|pthread\\.h|pty\\.h|dlfcn\\.h"
  "|alsa/[^>\"]+|linux/[^>\"]+|windows\\.h|conio\\.h|io\\.h|emscripten\\.h|emscripten/[^>\"]+")
string(JOIN "" platform_headers ${platform_headers})
string(REPLACE "," ";" PROGRAM_LIBRARIES "${PROGRAM_LIBRARIES}")
set(faults "")

foreach(layer console screen quad app hosts/common)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes
      REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${platform_headers})[>\"]")
    foreach(include IN LISTS includes)
      file(RELATIVE_PATH name "${ROOT}" "${source}")
      string(STRIP "${include}" include)
      list(APPEND faults "${name} includes a platform header: ${include}")
    endforeach()
  endforeach()
endforeach()

# The decoder's names, and a sequence written as a terminal sends it: "\x1b[",
# or a row's form after the Escape ("[A", "[1;5C", "[15~", "OP").
set(escape_decoding
  "KeyDecoder|KeyForSequence|\"(\\\\x1b|\\\\033)[[O]|\"(\\[\\[?[0-9;]*[A-Za-z~$^@]|O[A-Za-z])\"")
file(GLOB_RECURSE sources "${ROOT}/console/*.h" "${ROOT}/console/*.cpp")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "${escape_decoding}")
  if(lines)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    list(APPEND faults "${name} decodes escape sequences, which is a terminal host's work")
  endif()
endforeach()

# A host serves the program and knows nothing of it.
file(GLOB_RECURSE sources "${ROOT}/hosts/*.h" "${ROOT}/hosts/*.cpp")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]app/")
  foreach(include IN LISTS includes)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    string(STRIP "${include}" include)
    list(APPEND faults "${name} includes the program: ${include}")
  endforeach()
endforeach()

foreach(test_host scripted_host test_support)
  if(test_host IN_LIST PROGRAM_LIBRARIES)
    list(APPEND faults "the program links the test host (${test_host})")
  endif()
endforeach()
set(hosts ${PROGRAM_LIBRARIES})
list(FILTER hosts INCLUDE REGEX "^(terminal|windows|web)_host$")
list(LENGTH hosts host_count)
if(NOT host_count EQUAL 1)
  list(APPEND faults "the program links ${host_count} hosts (${hosts}), not one")
endif()

if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "layer check failed:\n  ${report}")
endif()
message(STATUS "layer check passed: no platform header in console, screen, quad, app or "
  "hosts/common; no escape-sequence decoding in console; no host includes app/; "
  "the program links ${hosts} and no test host")
