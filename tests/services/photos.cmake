# Photos: encoder, photo store client and upload service, outbox and progress photos.
# The upload service's test scripts the storage answers in the stand-in's process (Linux).
set(dazz_photo_uploads_test)
if(NOT WIN32)
    set(dazz_photo_uploads_test photos/image_uploads_service_test.cpp)
endif()
dazz_add_test_suite(photos
    SOURCES
        ${dazz_photo_uploads_test}
        photos/photo_encoder_test.cpp
        photos/photo_outbox_test.cpp
        photos/photos_api_test.cpp
        photos/app_image_cache_test.cpp
        photos/kit_photo_test.cpp
    LIBS dazz_core)
target_include_directories(photos_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/backend ${PROJECT_SOURCE_DIR}/tests/blocs ${PROJECT_SOURCE_DIR}/tests/repos ${PROJECT_SOURCE_DIR}/tests/sync
    ${CMAKE_CURRENT_SOURCE_DIR}/photos)
if(TARGET dazz_engine)
    target_sources(photos_tests PRIVATE photos/host_clipboard_test.cpp)
endif()
