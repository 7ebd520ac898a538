# Tags on the desktop: chips and marks, the tags popover and its edit card, a kit's tags and
# the tag filters, over the real local database.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_tags_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_chips_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_popover_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_screenshots_test.cpp
)
target_include_directories(desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/sync)
