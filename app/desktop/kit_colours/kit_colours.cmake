# A kit's colours on the desktop: the inspector's colours pane, the colour dialog with its
# sheet, the colours picker and the custom colour dialog.
target_sources(dazz_ui PRIVATE
    ${PROJECT_SOURCE_DIR}/app/styles/project_colors_palette.cpp
)
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/bag_tile_grid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colour_sheet_find_more.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colour_sheet_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_colors_pane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hover_tool_tip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_colour_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_color_sheet.cpp
)
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/color_swatch_tile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_picker_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_picker_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/swatch_sections_model.cpp
)
target_sources(dazz_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/custom_color_dialog.cpp)
target_sources(dazz_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/swatch_sections_view.cpp)
