# Run by ctest (see DazzTestSuites.cmake): lists the program's suites once per build of it and
# adds a test per suite that runs all its enabled cases.
if(NOT EXISTS "${dazz_suite_program}")
    # not built (a build of chosen targets only): a failing placeholder, the other programs run
    get_filename_component(dazz_suite_name "${dazz_suite_program}" NAME)
    add_test("${dazz_suite_name}_NOT_BUILT" "${dazz_suite_name}_NOT_BUILT")
    set_tests_properties("${dazz_suite_name}_NOT_BUILT" PROPERTIES LABELS "${dazz_suite_label}")
    return()
endif()
if(NOT EXISTS "${dazz_suite_tests_file}" OR "${dazz_suite_program}" IS_NEWER_THAN "${dazz_suite_tests_file}")
    set(ENV{QT_QPA_PLATFORM} offscreen)
    execute_process(COMMAND "${dazz_suite_program}" --gtest_list_tests
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing_errors
        RESULT_VARIABLE listing_status
        TIMEOUT 60)
    if(NOT listing_status EQUAL 0)
        message(FATAL_ERROR "${dazz_suite_program} --gtest_list_tests failed (${listing_status}):\n"
            "${listing_errors}")
    endif()
    # Type and value parameters can hold ';', which would split CMake's list of lines.
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(enabled_suites "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([^ #][^ ]*)\\.")
            set(suite "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
            set(case "${CMAKE_MATCH_1}")
            # gtest skips disabled cases and suites by default; a suite of only those is no test
            if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
                list(APPEND enabled_suites "${suite}")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES enabled_suites)
    set(content "")
    foreach(suite IN LISTS enabled_suites)
        string(APPEND content
            "add_test([==[${suite}]==] [==[${dazz_suite_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${dazz_suite_label}]==]"
            " COST ${dazz_suite_cost} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
    endforeach()
    file(WRITE "${dazz_suite_tests_file}" "${content}")
endif()
include("${dazz_suite_tests_file}")
