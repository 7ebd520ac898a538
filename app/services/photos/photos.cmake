# Photos: encoding, upload to the photo store and release, the per-user photo outbox.
target_sources(dazz_core PRIVATE
    photos/editor_photo_service.cpp
    photos/image_uploads_service.cpp
    photos/photo_encoder.cpp
    photos/photo_outbox.cpp
    photos/photos_api.cpp
)
# HEIC/HEIF photos (phones' default) have no Qt reader in Debian 12
target_link_libraries(dazz_core PRIVATE PkgConfig::LIBHEIF)
