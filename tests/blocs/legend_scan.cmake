# Legend scan over a kit in the real local database.
target_sources(blocs_sqlite_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_cubit_test.cpp
)
