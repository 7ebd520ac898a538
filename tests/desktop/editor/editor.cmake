# The kit editor's screens and their bindings to the editor controller.
dazz_add_test_suite(editor_pages GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/project_editor_text_bindings_test.cpp
    LIBS dazz_ui)
target_include_directories(editor_pages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/blocs)
# The desktop kit editor, the leftovers page, the finish prompt and the spares review, over the
# real local database.
target_sources(desktop_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_editor_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/desktop/leftovers/leftovers_test.cpp
)
