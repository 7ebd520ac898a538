# A kit's colours on the desktop, over the real local database.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_colours_test.cpp
)
target_include_directories(desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/repos)
