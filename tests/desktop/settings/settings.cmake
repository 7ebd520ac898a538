# The settings tab, its currency picker and the default-currency change on a real database;
# screenshots go to the build tree.
dazz_add_test_suite(settings_pages GUI
    SOURCES
        settings/change_default_currency_test.cpp
        settings/currency_choices_test.cpp
        settings/desktop_settings_page_test.cpp
        settings/export_page_test.cpp
    LIBS dazz_ui)
target_include_directories(settings_pages_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/desktop/auth ${PROJECT_SOURCE_DIR}/tests/repos
    ${PROJECT_SOURCE_DIR}/tests/sync ${PROJECT_SOURCE_DIR}/tests/services/collection_export)
dazz_build_paths(settings_pages_tests DAZZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
