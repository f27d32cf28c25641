# The exhaustive check of the computation, without GoogleTest, so that every
# target's build (the Windows and browser builds too) can make and run it on
# its own runtime. The tests that run it look for its verdict line.
add_library(exhaustive_check STATIC
  ${CMAKE_CURRENT_LIST_DIR}/exhaustive_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exact_reference.cpp)
quad3_include_root(exhaustive_check PUBLIC tests/quad)
target_link_libraries(exhaustive_check PUBLIC quad)

add_executable(exhaustive_main ${CMAKE_CURRENT_LIST_DIR}/exhaustive_main.cpp)
target_link_libraries(exhaustive_main PRIVATE exhaustive_check)
set_target_properties(exhaustive_main PROPERTIES OUTPUT_NAME quad3_exhaustive_check)

set(QUAD3_EXHAUSTIVE_VERDICT "exhaustive check PASSED: 5229043 entry texts, 220001 accepted frequencies, 1980009 lengths, 1765430 plain decimals in cut sheets")
