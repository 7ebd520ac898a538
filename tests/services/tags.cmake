# Tags: the person's tags and the kit search by tag name (the suite is made in tests/models).
target_sources(tags_tests PRIVATE
    person_tags_test.cpp
)
