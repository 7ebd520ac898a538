# One ctest test per GoogleTest suite, not per case: every test program start (a sanitizer-linked
# Qt program, often with a QApplication) costs about a second, which over some 1,500 cases was a
# large share of the test run. The suites are read from the program when ctest starts, so a new
# case or suite needs no reconfigure.
set(DAZZ_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/dazz_test_suites_list.cmake)

# dazz_add_suite_tests(<target> LABEL <label> [COST <n>])
function(dazz_add_suite_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;COST" "")
    if(NOT arg_COST)
        set(arg_COST 1)
    endif()
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(dazz_suite_program [==[$<TARGET_FILE:${target}>]==])
set(dazz_suite_tests_file [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(dazz_suite_label [==[${arg_LABEL}]==])
set(dazz_suite_cost ${arg_COST})
include([==[${DAZZ_TEST_SUITES_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
