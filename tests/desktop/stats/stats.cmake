# The statistics look, blocks, sections, kits list, kit estimate and the desktop page;
# screenshots go to the build tree.
dazz_add_test_suite(stats_pages GUI
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/kit_estimate_block_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/recap_card_controller_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/recap_card_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/recap_desktop_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_kits_list_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_layout_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_page_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/stats_sections_test.cpp
        ${PROJECT_SOURCE_DIR}/tests/services/statistics/stats_fixture.cpp
    LIBS dazz_ui)
target_include_directories(stats_pages_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/blocs ${PROJECT_SOURCE_DIR}/tests/models
    ${PROJECT_SOURCE_DIR}/tests/services/statistics ${PROJECT_SOURCE_DIR}/tests/desktop)
dazz_build_paths(stats_pages_tests
    DAZZ_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots
    DAZZ_RECAP_GOLDENS ${CMAKE_CURRENT_LIST_DIR}/data)
# The picture must not follow the screen's pixel ratio: its PNG tests again at ratio 2.
add_test(NAME RecapCardTest.PngAtScreenRatioTwo
    COMMAND stats_pages_tests --gtest_filter=RecapCardTest.PngHasTheHeaderPixelsAndIsTheSameEveryTime)
set_tests_properties(RecapCardTest.PngAtScreenRatioTwo PROPERTIES
    LABELS stats_pages COST 2 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
