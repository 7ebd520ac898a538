# Legend scan: OCR of a legend photo (Tesseract over Leptonica) and its outcome reports.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
foreach(table DMC:dmc_colors AB:ab_colors FD:fairy_dust_colors)
    string(REPLACE ":" ";" parts ${table})
    list(GET parts 0 name)
    list(GET parts 1 file)
    file(READ ${PROJECT_SOURCE_DIR}/assets/res/${file}.csv DAZZ_${name}_CSV)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/assets/res/${file}.csv)
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/legend_catalogue.cpp.in
    ${CMAKE_CURRENT_BINARY_DIR}/legend_catalogue.cpp @ONLY)
target_sources(dazz_backend_lib PRIVATE
    legend_reader.cpp
    legend_symbols.cpp
    leptonica_picture.cpp
    legend_scan_routes.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/legend_catalogue.cpp
)
target_link_libraries(dazz_backend_lib PRIVATE PkgConfig::TESSERACT)
