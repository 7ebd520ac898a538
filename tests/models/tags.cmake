# Tags: one suite for the record, the store, the person's tags and the controllers; the
# other areas add their test files to it.
dazz_add_test_suite(tags
    SOURCES
        tag_positions_test.cpp
        tag_test.cpp
    LIBS dazz_core)
target_include_directories(tags_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/blocs
    ${PROJECT_SOURCE_DIR}/tests/repos
    ${PROJECT_SOURCE_DIR}/tests/sync)
