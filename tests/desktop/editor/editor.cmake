# The kit editor's screens and their bindings to the editor controller.
dazz_add_test_suite(editor_pages GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/project_editor_text_bindings_test.cpp
    LIBS dazz_ui)
target_include_directories(editor_pages_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/blocs)
