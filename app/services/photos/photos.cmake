# Photos: encoding, upload to the photo store and release, the per-user photo outbox.
target_sources(dazz_core PRIVATE
    photos/editor_photo_service.cpp
    photos/image_uploads_service.cpp
    photos/photo_encoder.cpp
    photos/photo_outbox.cpp
    photos/photos_api.cpp
    photos/app_image_cache.cpp
    photos/thumbnail_url.cpp
    photos/progress_photo_edits.cpp
    photos/temporary_pictures.cpp
    photos/picture_crop.cpp
    photos/kit_photo.cpp
)
# HEIC/HEIF photos (phones' default) have no Qt reader in Debian 12; libheif is optional on
# Windows, where without it they are refused as unreadable
if(LIBHEIF_FOUND)
    target_sources(dazz_core PRIVATE photos/heif_pictures_libheif.cpp)
    target_link_libraries(dazz_core PRIVATE PkgConfig::LIBHEIF)
else()
    target_sources(dazz_core PRIVATE photos/heif_pictures_absent.cpp)
endif()
# The clipboard test asks the host over the engine's channels, as the crash reporter does.
if(TARGET dazz_engine)
    target_sources(dazz_core PRIVATE photos/host_clipboard.cpp)
    target_link_libraries(dazz_core PUBLIC dazz_engine PRIVATE dazz_host_channels)
endif()
