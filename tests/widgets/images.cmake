# Pictures in and on screen: picture input, the decoded photo cache and thumbnails.
target_sources(widgets_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/picture_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_thumbnail_test.cpp
)
# the native key codes of this system's key events
if(WIN32)
    target_sources(widgets_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/system_key_codes_win.cpp
        # the clock format's and the keep-awake request's Windows code
        ${CMAKE_CURRENT_LIST_DIR}/windows_settings_test.cpp)
else()
    target_sources(widgets_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/system_key_codes_linux.cpp)
endif()
