# Tests of the binary map reader, style loading and the add-on data source,
# with fixtures made by citygen's writers.
list(APPEND ORV_RENDERER_TEST_SOURCES
    orvbin_encoding_test.cpp
    orvbin_reader_test.cpp
    orvbin_writer_test.cpp
    style_loading_test.cpp
    addon_features_test.cpp
    renderer_inputs_test.cpp)
# Deferred: the test executable is made after this file is read.
cmake_language(DEFER CALL target_link_libraries renderer_tests PRIVATE orv_citygen)
# libFuzzer targets (ORV_FUZZ builds only).
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
