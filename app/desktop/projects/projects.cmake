# The collection and wishlist pages: kit model and view, painting, list pane, sidebar filters.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_hours_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_projects_list_pane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_projects_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_time_log_pane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_timer_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_wishlist_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_list_pane_delegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_page_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_page_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_painting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_sections_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_sections_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_workspace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_status_dot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/projects_sidebar_filters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_bars.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time_log_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timer_chip_painter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/weekly_hours_chart.cpp
)
