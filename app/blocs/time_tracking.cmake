# Time tracking: the running timer, work-log sections and the time-entry draft. The value
# types live with the models; they are listed here to keep the feature in one place.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/running_timer_cubit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/time_tracking_bloc.cpp
    ${PROJECT_SOURCE_DIR}/app/models/running_timer_state.cpp
    ${PROJECT_SOURCE_DIR}/app/models/time_entry_draft.cpp
    ${PROJECT_SOURCE_DIR}/app/models/time_entry_format.cpp
    ${PROJECT_SOURCE_DIR}/app/models/time_log_layout.cpp
    ${PROJECT_SOURCE_DIR}/app/models/timeline_drag.cpp
    ${PROJECT_SOURCE_DIR}/app/models/timeline_window.cpp
    ${PROJECT_SOURCE_DIR}/app/models/work_log_sections.cpp
)
