# The event collector, against the stand-in backend and a scripted HTTP client (not on Windows:
# it adds routes to the in-process stand-in and reads its storage).
if(WIN32)
    return()
endif()
dazz_add_test_suite(event_collector
    SOURCES event_collector_test.cpp
    LIBS dazz_core dazz_backend_lib)
