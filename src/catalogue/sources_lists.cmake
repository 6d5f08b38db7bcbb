# The local maps list, the downloadable-maps catalogue, the installed-map
# pool and the downloaded-maps list model.
list(APPEND ORV_CATALOGUE_SOURCES
    ORVMapCatalogue.cpp
    ORVMapDatabasePool.cpp
    ORVMapManager.cpp
    ORVMapSections.cpp
    ORVMapsList.cpp)
