# The web program's link, run as its launcher (the command after --): fails
# it when the optimiser warns that a name of never_wait.json matched no
# function, so that the list cannot drift from the code unseen.
#   cmake -P check_never_wait.cmake -- LINK COMMAND...
set(command "")
set(taking FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(taking)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(taking TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status
  ERROR_VARIABLE errors ECHO_ERROR_VARIABLE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the link failed (${status})")
endif()
string(REGEX MATCHALL "Asyncify removelist contained [^\n]*" unmatched "${errors}")
if(unmatched)
  list(JOIN unmatched "\n  " names)
  message(FATAL_ERROR "never_wait.json names what the program no longer has; take these "
    "out:\n  ${names}")
endif()
