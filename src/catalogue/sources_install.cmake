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
