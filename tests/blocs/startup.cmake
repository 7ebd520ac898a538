# Start-up state machine scenarios on a fake clock, and the states above the signed-in tree.
dazz_add_test_suite(startup
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/initial_cubit_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shell_state_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/start_up_services_test.cpp
    LIBS dazz_core)
target_sources(startup_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/fake_updater_host.h
    ${CMAKE_CURRENT_LIST_DIR}/desktop_update_cubit_test.cpp
)
