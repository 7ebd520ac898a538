# Collection export: the spreadsheets and JSON dump, the ZIP writer, the photo download.
target_sources(dazz_core PRIVATE
    collection_export/collection_export_service.cpp
    collection_export/collection_tables.cpp
    collection_export/export_http_client.cpp
    collection_export/export_photos.cpp
    collection_export/free_disk_space_qt.cpp
    collection_export/zip_writer.cpp
)
if(WIN32)
    target_sources(dazz_core PRIVATE
        collection_export/free_disk_space_win.cpp
        collection_export/keep_awake_win.cpp
        collection_export/part_file_writer_win.cpp)
else()
    target_sources(dazz_core PRIVATE
        collection_export/free_disk_space_linux.cpp
        collection_export/keep_awake_linux.cpp
        collection_export/part_file_writer_linux.cpp)
endif()
target_link_libraries(dazz_core PRIVATE PkgConfig::LIBZIP)
