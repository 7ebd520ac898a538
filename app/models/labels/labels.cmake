# Texts and rules of the kit lists: status and filter labels, kit labels, display
# formats, status colours and the abandoned-status rule.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/abandoned_status.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_localizations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formatting_helpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/project_labels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_colors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_localizations.cpp
)
