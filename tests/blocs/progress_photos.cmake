# Progress photos run over the photo outbox; their suite is made in tests/services.
target_sources(photos_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/progress_photos_bloc_test.cpp
)
