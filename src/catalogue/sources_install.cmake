# Map download and installation: the catalogue refresh and the map download
# service. A library of its own on top of the download engine and the tile
# cache; it has no screens.
orv_library(orv_catalogue_install
  SOURCES
    ORVDownloadMapService.cpp
    ORVMapsListFileDownload.cpp
  HEADERS
    ORVDownloadMapServiceDelegate.h
  DEPS orv_catalogue_download orv_tiles)
# The download controller: the questions, the progress alert, single and bulk
# updates and the catalogue refresh of the screens, on the interface helpers.
orv_library(orv_download_controller
  SOURCES
    ORVDownloadController.cpp
  HEADERS
    ORVDownloadAnalytics.h
    ORVDownloadControllerDelegate.h
    ORVDownloadHubSync.h
  DEPS orv_catalogue_install orv_shell_ui orv_ui orv::json)
