# In-window overlays: layers and routes, popovers, page sheets and page dialogs.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_overlays.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_layer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_route.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popover_layout.cpp
)
