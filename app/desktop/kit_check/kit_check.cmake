# Kit check screens: the crop page (also used by the kit cover crop and the canvas sizes), the
# host of the kit lists with its side panel, the compare page and the kits without a photo.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_crop_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_kit_check_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_kit_check_pages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_compare_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_cover_match_hint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_services.cpp
)
