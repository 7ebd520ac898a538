# Legend scan: the backend client and the review of the rows.
target_sources(services_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/legend_review_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_api_test.cpp
)
