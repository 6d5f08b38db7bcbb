# The downloadable-maps catalogue: its readable description and its writer.
list(APPEND ORV_CITYGEN_SOURCES
    CatalogueDescription.cpp
    CatalogueWriter.cpp)
