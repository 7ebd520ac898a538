# Tags: the person's tags as the kit lists read them.
target_sources(dazz_core PRIVATE
    person_tags.cpp
)
