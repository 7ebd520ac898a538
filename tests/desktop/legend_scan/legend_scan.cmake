# Legend scan: the dialog, its check and row sheets, over the real local database; one scan
# read by the stand-in backend.
target_sources(desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/legend_crop_test.cpp)
if(NOT WIN32)
    # its account comes through the stand-in's own HTTP client
    target_sources(desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/legend_scan_test.cpp)
endif()
target_include_directories(desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/backend)
