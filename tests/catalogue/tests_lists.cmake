# Tests of the local maps list, the catalogue, the installed-map pool and the
# downloaded-maps list model.
list(APPEND ORV_CATALOGUE_TEST_SOURCES
    ListsTestSupport.cpp
    MapCatalogueTest.cpp
    MapDatabasePoolTest.cpp
    MapManagerTest.cpp
    MapsListTest.cpp)
