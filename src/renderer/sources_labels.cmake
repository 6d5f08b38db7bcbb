# Labels: the collision index, fonts and text shaping, label placement.
list(APPEND ORV_RENDERER_SOURCES
    label_collision_detector4.cpp
    placement.cpp
    placement_finder.cpp
    quad_tree_double.cpp
    quartz_font_face_set.cpp
    quartz_freetype_engine.cpp
    renderer_font.cpp
    string_info.h
    text_path.h
    text_shaping.cpp)
