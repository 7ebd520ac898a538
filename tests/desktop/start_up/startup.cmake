# The start-up screens, the signed-in tree and its navigator; screenshots go to the build tree.
dazz_add_test_suite(startup_pages GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/initial_page_test.cpp
    LIBS dazz_ui)
target_include_directories(startup_pages_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/blocs ${PROJECT_SOURCE_DIR}/tests/sync
    ${PROJECT_SOURCE_DIR}/tests/repos)
dazz_build_paths(startup_pages_tests DAZZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
target_sources(startup_pages_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_theme_switch_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/desktop/updates/desktop_update_prompts_test.cpp)
