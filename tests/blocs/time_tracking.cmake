dazz_add_test_suite(time_tracking
    SOURCES
        running_timer_cubit_test.cpp
        time_log_layout_test.cpp
        time_entry_draft_test.cpp
        time_tracking_bloc_test.cpp
    LIBS dazz_core)
