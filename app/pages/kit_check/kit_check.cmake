# Kit check screens: the crop page (also used by the kit cover crop and the canvas sizes).
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_check_crop_page.cpp
)
