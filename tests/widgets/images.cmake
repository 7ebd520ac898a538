# Pictures in and on screen: picture input, the decoded photo cache and thumbnails.
target_sources(widgets_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/picture_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_thumbnail_test.cpp
)
