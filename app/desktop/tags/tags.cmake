# Tags on the desktop: the tags popover and its edit card, a kit's tags in the editor and the
# inspector, and the tag filters of the projects page.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/kit_tags.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_edit_card.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_filters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tag_rows_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tags_popover.cpp
)
