# The kit inspector beside the kit lists.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_project_inspector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_cards.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_hero.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_overview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inspector_tab_strip.cpp
    # a label of one line that elides; the inspector is its first user
    ${PROJECT_SOURCE_DIR}/app/widgets/elided_label.cpp
)
