# The update prompts: the forced-update dialog, the restart prompt, the sidebar's restart
# entry, and what decides when each shows.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_force_update_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_restart_prompt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_update_prompts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/root_update_prompt_layer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_card.cpp
)
