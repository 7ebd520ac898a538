# Start-up: the state machine that decides the first screens, and its adapters.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_tabs_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/deep_links_cubit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/initial_cubit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_up_adapters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_up_bundle_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/theme_cubit.cpp
)
# the start link's rule, shared with the host (runner/include)
target_include_directories(dazz_core PRIVATE ${PROJECT_SOURCE_DIR}/runner/include)
