# Legend scan: the dialog, its check and row sheets, over the real local database; one scan
# read by the stand-in backend.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/legend_crop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_test.cpp
)
target_include_directories(desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/backend)
