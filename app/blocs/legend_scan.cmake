# Legend scan: the backend client, the review of the rows and the scan's state holder.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/legend_scan_cubit.cpp
    ${PROJECT_SOURCE_DIR}/app/services/backend_call_failure.cpp
    ${PROJECT_SOURCE_DIR}/app/services/feature_backend_client.cpp
    ${PROJECT_SOURCE_DIR}/app/services/legend_review.cpp
    ${PROJECT_SOURCE_DIR}/app/services/legend_scan_seen.cpp
    ${PROJECT_SOURCE_DIR}/app/services/legend_scan_api.cpp
)
