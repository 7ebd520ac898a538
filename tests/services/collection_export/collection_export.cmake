# Collection export: tables, the archive against a real database, photo downloads from a
# loopback server.
target_sources(services_tests PRIVATE collection_export/collection_tables_test.cpp)
target_include_directories(services_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/repos ${CMAKE_CURRENT_SOURCE_DIR}/collection_export)
target_link_libraries(services_tests PRIVATE PkgConfig::LIBZIP)
if(NOT WIN32)
    # the photo downloads are served by routes the tests add to the in-process stand-in
    target_sources(services_tests PRIVATE collection_export/export_photos_test.cpp)
    target_link_libraries(services_tests PRIVATE dazz_backend_lib)
    target_include_directories(services_tests PRIVATE ${PROJECT_SOURCE_DIR}/backend)
endif()
