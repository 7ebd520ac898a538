# The phone layout's wishlist tab.
target_sources(dazz_mobile PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tab_wishlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wishlist_header.cpp
)
