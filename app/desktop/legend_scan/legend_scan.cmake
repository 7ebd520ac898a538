# Legend scan screens: the desktop dialog with its photo, crop, reading, failure and check
# steps, the row sheets, and the swatch with a legend symbol.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_add_colors_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_legend_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_legend_scan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_crop_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_row_sheets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_steps.cpp
    ${PROJECT_SOURCE_DIR}/app/styles/legend_scan_colors.cpp
    ${PROJECT_SOURCE_DIR}/app/widgets/kit_symbol_swatch.cpp
)
