# Photos: the object store behind signed, expiring addresses.
target_sources(dazz_backend_lib PRIVATE
    photo_routes.cpp
)
