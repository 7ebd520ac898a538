# Kit check: the backend client, the state of one check and the editor's cover check.
target_sources(services_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_test.cpp
)
