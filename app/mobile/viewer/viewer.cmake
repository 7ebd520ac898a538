# The phone layout's kit viewer page.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/project_viewer_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_viewer_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_cards.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_header.cpp
    ${CMAKE_CURRENT_LIST_DIR}/viewer_timer_panel.cpp
)
