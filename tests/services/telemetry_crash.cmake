# The crash reporter: envelopes, Qt messages, background errors and the host channel.
if(TARGET dazz_engine)
    dazz_add_test_suite(crash_reporter
        SOURCES app_crash_reporter_test.cpp
        LIBS dazz_core dazz_backend_lib)
endif()
