# The photos tab of the kit inspector: tiles, the gallery and the title dialogs.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/desktop_photos_pane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kit_photo_crop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_gallery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/photo_tiles.cpp
)
