# Shared display formats and parsers.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/formatting_helpers.cpp
)
