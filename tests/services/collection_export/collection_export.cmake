# Collection export: tables, the archive against a real database, photo downloads from a
# loopback server.
target_sources(services_tests PRIVATE
    collection_export/collection_tables_test.cpp
    collection_export/export_photos_test.cpp
)
target_include_directories(services_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/repos ${CMAKE_CURRENT_SOURCE_DIR}/collection_export)
target_link_libraries(services_tests PRIVATE PkgConfig::LIBZIP dazz_backend_lib)
target_include_directories(services_tests PRIVATE ${PROJECT_SOURCE_DIR}/backend)
