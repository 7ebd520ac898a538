# Tags: the person's tags as the kit lists and the screens read them.
target_sources(dazz_core PRIVATE
    person_tags.cpp
    person_tags_scope.cpp
)
