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
# Canvas sizes on screen: the drill drawing, gestures, map, close-up and size controls.
target_sources(dazz_ui PRIVATE
    canvas_sizes/canvas_closeup_page.cpp
    canvas_sizes/canvas_closeup_page.h
    canvas_sizes/canvas_pane_surface.cpp
    canvas_sizes/canvas_pane_surface.h
    canvas_sizes/canvas_size_controls.cpp
    canvas_sizes/canvas_size_controls.h
    canvas_sizes/canvas_view_gestures.cpp
    canvas_sizes/canvas_view_gestures.h
    canvas_sizes/canvas_zoom_control.cpp
    canvas_sizes/canvas_zoom_control.h
    canvas_sizes/drill_grid_painter.cpp
    canvas_sizes/drill_grid_view.cpp
    canvas_sizes/drill_grid_view.h
    canvas_sizes/drill_shader_program.cpp
    canvas_sizes/drill_tiles.cpp
    canvas_sizes/frame_clock.cpp
    canvas_sizes/frame_clock.h
    canvas_sizes/picture_map.cpp
    canvas_sizes/picture_map.h
    canvas_sizes/sparkling_drills.cpp
    canvas_sizes/sparkling_drills.h
    canvas_sizes/tilt_light.cpp
    canvas_sizes/tilt_light.h
    canvas_sizes/view_glide.cpp
    canvas_sizes/view_glide.h
)
if(WIN32)
    target_sources(dazz_ui PRIVATE canvas_sizes/reduced_motion_win.cpp)
else()
    target_sources(dazz_ui PRIVATE canvas_sizes/reduced_motion_linux.cpp)
endif()
qt_add_resources(dazz_ui dazz_drills_shader
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/assets
    FILES ${PROJECT_SOURCE_DIR}/assets/shaders/drills.frag)
