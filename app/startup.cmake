# The root view of the module.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/app_root.cpp
)
