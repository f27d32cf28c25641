# QUAD3_SOURCE_DATE_EPOCH: the one time the build stamps on what it makes
# (archive members, the package's files), so that the same commit gives the
# same bytes whenever it is built. SOURCE_DATE_EPOCH when it is set, else the
# last commit's time, else the time of this project's CMakeLists.txt.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUAD3_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE QUAD3_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit configures again, and so takes its time.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
  if(NOT QUAD3_SOURCE_DATE_EPOCH)
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt QUAD3_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT QUAD3_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${QUAD3_SOURCE_DATE_EPOCH}")
endif()

# QUAD3_RELEASE_DATE: that time as a UTC date, the manual's. string(TIMESTAMP)
# takes SOURCE_DATE_EPOCH from the environment, so without one it is set for
# that one call.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP QUAD3_RELEASE_DATE "%Y-%m-%d" UTC)
else()
  set(ENV{SOURCE_DATE_EPOCH} ${QUAD3_SOURCE_DATE_EPOCH})
  string(TIMESTAMP QUAD3_RELEASE_DATE "%Y-%m-%d" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
