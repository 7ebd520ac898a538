# A finished kit's leftovers, the finish prompt and the spares review.
target_sources(dazz_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/leftover_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/leftovers_flow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/leftovers_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_leftovers_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spares_review.cpp
)
