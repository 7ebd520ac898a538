# The statistics page's state holder.
target_sources(dazz_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/stats_cubit.cpp
)
