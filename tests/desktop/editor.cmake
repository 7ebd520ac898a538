# The desktop kit editor, the leftovers page, the finish prompt and the spares review, over the
# real local database.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/leftovers_test.cpp
)
