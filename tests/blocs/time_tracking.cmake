dazz_add_test_suite(time_tracking
    SOURCES
        time_entry_draft_test.cpp
    LIBS dazz_core)
