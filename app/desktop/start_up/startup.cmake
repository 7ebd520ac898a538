# The start-up screens and the signed-in tree.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_navigator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_theme_switch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/initial_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signed_in_objects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/signed_in_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_up_screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_up_status_screens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/theme_seam.cpp
)
