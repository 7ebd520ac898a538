# The shared display formats and parsers.
dazz_add_test_suite(formatting_helpers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/formatting_helpers_test.cpp
    LIBS dazz_core)
