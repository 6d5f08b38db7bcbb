# Tests of labels: the collision index, fonts and text shaping, label placement.
list(APPEND ORV_RENDERER_TEST_SOURCES
    collision_test.cpp
    font_engine_test.cpp
    placement_test.cpp)
