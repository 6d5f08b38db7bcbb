# Writers of the renderer's files: the binary map, the style database with its
# icons and the add-on database's renderer tables, with their JSON inputs.
list(APPEND ORV_CITYGEN_SOURCES
    AddonFeatureWriter.cpp
    BaseTileGrid.cpp
    OrvbinBuilder.cpp
    OrvbinEncoding.cpp
    OrvbinWriter.cpp
    RendererCommands.cpp
    RendererInputs.cpp
    StyleDatabaseWriter.cpp)
# The icons are drawn and encoded by the graphics layer. Deferred: the
# library is made after this file is read.
cmake_language(DEFER CALL target_link_libraries orv_citygen PRIVATE orv_gfx)
