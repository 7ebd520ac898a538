dazz_add_test_suite(statistics
    SOURCES
        statistics/stats_calculator_test.cpp
        statistics/stats_cubit_test.cpp
        statistics/stats_fixture.cpp
        statistics/stats_format_test.cpp
        statistics/stats_measures_test.cpp
    LIBS dazz_core)
target_include_directories(statistics_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/models ${PROJECT_SOURCE_DIR}/tests/blocs)
