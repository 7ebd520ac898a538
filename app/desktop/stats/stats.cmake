# The desktop statistics page.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_recap_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_stats_overview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_stats_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_mini_mosaic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_period_control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_section_tracker.cpp
)
