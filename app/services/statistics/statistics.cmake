# Statistics: kit measures, pace, the snapshot of a period, the yearly recap and their texts.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/stats_calculator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_kit_facts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_measures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_pace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_recap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stats_snapshot.cpp
)
