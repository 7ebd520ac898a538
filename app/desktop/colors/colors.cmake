# The colours tab: the wall of every colour with its stock, the sidebar filters and the
# colour inspector.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/color_panel_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_sidebar_filters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_wall_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/colors_wall_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_color_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_colors_page.cpp
)
