# The event collector, against the stand-in backend and a scripted HTTP client.
dazz_add_test_suite(event_collector
    SOURCES event_collector_test.cpp
    LIBS dazz_core dazz_backend_lib)
