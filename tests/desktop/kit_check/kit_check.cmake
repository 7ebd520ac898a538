# Kit check: the host of the collection page with its side panel, and the compare page.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_host_test.cpp
)
