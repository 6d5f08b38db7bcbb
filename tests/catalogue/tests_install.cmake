# Tests of map download and installation, in a program of their own: they
# run the download engine against the scripted map file server.
orv_test(catalogue_install_tests
  SOURCES
    CatalogueTestSupport.cpp
    ListsTestSupport.cpp
    MapDownloadServiceTest.cpp
    MapServerFixture.cpp
    ZipTestArchive.cpp
  DEPS orv_catalogue_install orv_citygen orv_shell orv_test_httpserver orv::minizip orv::json)
