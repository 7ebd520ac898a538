# Photos: encoder, photo store client and upload service, outbox and progress photos.
dazz_add_test_suite(photos
    SOURCES
        photos/photo_encoder_test.cpp
        photos/photos_api_test.cpp
        photos/app_image_cache_test.cpp
        photos/kit_photo_test.cpp
    LIBS dazz_core)
if(NOT WIN32)
    # accounts through the stand-in's own HTTP client, and storage scripted in its process
    target_sources(photos_tests PRIVATE
        photos/image_uploads_service_test.cpp
        photos/photo_outbox_test.cpp)
endif()
target_include_directories(photos_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/backend ${PROJECT_SOURCE_DIR}/tests/blocs ${PROJECT_SOURCE_DIR}/tests/repos ${PROJECT_SOURCE_DIR}/tests/sync
    ${CMAKE_CURRENT_SOURCE_DIR}/photos)
if(TARGET dazz_engine)
    target_sources(photos_tests PRIVATE photos/host_clipboard_test.cpp)
endif()
