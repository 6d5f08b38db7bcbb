# Tests of drawing: symbolizers and labels, the render pass, the entry
# functions and images of the test city.
list(APPEND ORV_RENDERER_TEST_SOURCES
    drawing_test.cpp
    entry_test.cpp
    golden_test.cpp
    label_drawing_test.cpp
    render_pass_test.cpp)
# Deferred: the test executable is made after this file is read.
cmake_language(DEFER CALL target_link_libraries renderer_tests PRIVATE orv_citygen orv_tile_rendering orv_city_package)
