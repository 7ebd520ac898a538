# Kit autofill in the desktop kit editor: the bar, the marks, the price note and the link
# offer; screenshots go to the build tree.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_autofill_bar_test.cpp
)
