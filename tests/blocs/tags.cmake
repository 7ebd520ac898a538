# Tags: the controllers and the manager logic (the suite is made in tests/models).
target_sources(tags_tests PRIVATE
    kit_tags_controller_test.cpp
    tag_picker_controller_test.cpp
    tags_manager_state_test.cpp
)
