# The kit inspector's suite joins the desktop tests.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_test.cpp
)
