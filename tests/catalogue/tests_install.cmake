# Tests of map download and installation and of the download controller, in a
# program of their own: they run the download engine against the scripted map
# file server, and the controller's alerts in the headless view kit.
orv_test(catalogue_install_tests
  SOURCES
    CatalogueTestSupport.cpp
    DownloadControllerTest.cpp
    DownloadToolTest.cpp
    ListsTestSupport.cpp
    MapDownloadServiceTest.cpp
    MapServerFixture.cpp
    ZipTestArchive.cpp
  DEPS orv_download_controller orv_catalogue_install orv_citygen orv_shell orv_ui_testing
       orv_test_httpserver orv::minizip orv::json)
# DownloadToolTest runs the programs.
add_dependencies(catalogue_install_tests orvane-download orvane-maps)
