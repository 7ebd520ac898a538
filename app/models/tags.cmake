# Tags: the tag record, its label rules and the positions after a reorder.
target_sources(dazz_core PRIVATE
    tag.cpp
    tag_positions.cpp
)
