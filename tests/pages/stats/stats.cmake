# The statistics look, blocks, sections, kits list, kit estimate and the desktop page;
# screenshots go to the build tree.
dazz_add_test_suite(stats_pages GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/kit_estimate_block_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_kits_list_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_layout_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_page_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_sections_test.cpp
        ${PROJECT_SOURCE_DIR}/tests/services/statistics/stats_fixture.cpp
    LIBS dazz_ui)
target_include_directories(stats_pages_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/blocs ${PROJECT_SOURCE_DIR}/tests/models
    ${PROJECT_SOURCE_DIR}/tests/services/statistics ${PROJECT_SOURCE_DIR}/tests/desktop)
target_compile_definitions(stats_pages_tests PRIVATE
    DAZZ_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
