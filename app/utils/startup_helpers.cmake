# The natural text order.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/natural_order.cpp
)
