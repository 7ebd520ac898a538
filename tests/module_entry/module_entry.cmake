# The module's entry point in-process, built from every object of dazz_core and dazz_ui: a
# helper defined twice fails this link even while no page uses both definitions yet.
add_executable(module_entry_tests
    ${CMAKE_CURRENT_LIST_DIR}/module_entry_test.cpp
    ${PROJECT_SOURCE_DIR}/app/main.cpp
    $<TARGET_OBJECTS:dazz_core>
    $<TARGET_OBJECTS:dazz_ui>
    $<TARGET_OBJECTS:dazz_test_main_gui>)
target_link_libraries(module_entry_tests PRIVATE
    dazz_ui dazz_plugins dazz_engine dazz_test_support GTest::gmock Qt6::Widgets Qt6::Test)
dazz_build_paths(module_entry_tests DAZZ_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets)
dazz_use_pch(module_entry_tests)
dazz_add_suite_tests(module_entry_tests LABEL startup_pages)
