# The desktop canvas sizes dialog: its navigator, the picture step and the sizes view.
target_sources(dazz_ui PRIVATE
    canvas_sizes/canvas_sizes_entry.cpp
    canvas_sizes/canvas_sizes_entry.h
    canvas_sizes/canvas_step_navigator.cpp
    canvas_sizes/canvas_step_navigator.h
    canvas_sizes/desktop_canvas_sizes_dialog.cpp
    canvas_sizes/desktop_canvas_sizes_dialog.h
    canvas_sizes/desktop_canvas_sizes_view.cpp
    canvas_sizes/desktop_canvas_sizes_view.h
    canvas_sizes/kit_drills_view.cpp
    canvas_sizes/kit_drills_view.h
)
