# The desktop shell: sidebar, tab pages, shortcuts and the projects flow.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_projects_flow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_running_timer_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_sidebar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sidebar_item.cpp
)
