# Start-up state machine scenarios on a fake clock.
dazz_add_test_suite(startup
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/initial_cubit_test.cpp
    LIBS dazz_core)
