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
# The statistics screens' look, building blocks, sections, kits list and the kit estimate.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/create_stats_cubit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_estimate_block.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_card_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_cover_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_paragraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recap_year_header.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_bars_chart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_block_lists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_blocks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_collection_section.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_kits_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_locale_formats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_money_section.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_stash_section.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_time_section.cpp
)
