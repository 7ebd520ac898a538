# Remote configuration.
dazz_add_test_suite(remote_configuration
    SOURCES remote_configuration_cubit_test.cpp
    LIBS dazz_core)
