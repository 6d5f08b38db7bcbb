# Drawing: symbolizers and labels on the graphics layer, the render pass over
# one tile, and the entry functions.
list(APPEND ORV_RENDERER_SOURCES
    orvrenderer_binmap.cpp
    quartz_renderer.cpp
    renderer_entry.cpp
    saved_gstate.h)
