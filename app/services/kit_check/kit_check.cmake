# Kit check: the backend client, the state of one check and the editor's cover check.
target_sources(dazz_core PRIVATE
    kit_check/kit_check_api.cpp
    kit_check/kit_check_cubit.cpp
    kit_check/kit_cover_check.cpp
    kit_check/kit_texts.cpp
)
