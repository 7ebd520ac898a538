# The crash reporter: envelopes, Qt messages, background errors and the host channel.
# (not on Windows: it reads the envelopes from the in-process stand-in's storage)
if(TARGET dazz_engine AND NOT WIN32)
    dazz_add_test_suite(crash_reporter
        SOURCES app_crash_reporter_test.cpp
        LIBS dazz_core dazz_backend_lib)
endif()
