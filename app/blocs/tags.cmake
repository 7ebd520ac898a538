# Tags: the kit tags controller, the tag picker and the tags manager logic.
target_sources(dazz_core PRIVATE
    kit_tags_controller.cpp
    tag_picker_controller.cpp
    tags_manager_state.cpp
)
