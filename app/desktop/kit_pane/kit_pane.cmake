# The kit inspector beside the kit lists.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_cards.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_hero.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_overview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_sessions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_pane_tab_strip.cpp
    # a label of one line that elides; the inspector is its first user
    ${PROJECT_SOURCE_DIR}/app/widgets/elided_label.cpp
)
