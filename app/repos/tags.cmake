# Tags: the tag store over the local database.
target_sources(dazz_core PRIVATE
    tags_repository.cpp
    tags_repository_powersync.cpp
)
