# The binary map reader, style loading and the add-on data source.
list(APPEND ORV_RENDERER_SOURCES
    CoordTransformDouble.cpp
    Featureset.cpp
    load_map.cpp
    orvbin_cursor.cpp
    orvbin_featureset.cpp
    orvbin_grid.cpp
    orvwbk.cpp
    orvwbkbin.cpp
    sqlite_featureset.cpp
    style_error.cpp)
