# Tags: the store on a real local database (the suite is made in tests/models).
target_sources(tags_tests PRIVATE
    tags_repository_test.cpp
)
