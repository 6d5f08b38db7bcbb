# The download engine: the HTTP download service with its archive unpacker,
# the article and style-sheet downloads, and the map file server's addresses.
# A library of its own on top of orv_catalogue, so that the map model and its
# readers (tile source, places) do not link the HTTP client.
orv_library(orv_catalogue_download
  SOURCES
    ORVArchiveUnpacker.cpp
    ORVDownloadService.cpp
    ORVDownloadStlyeSheetService.cpp
    ORVDownloadWikipediaService.cpp
    ORVMapServerConfiguration.cpp
  HEADERS
    ORVArchiveUnpackerDelegate.h
    ORVDownloadServiceDelegate.h
    ORVDownloadServiceProgressDelegate.h
    ORVDownloadWikipediaServiceDelegate.h
    ORVMapInstallation.h
  DEPS orv_catalogue orv_net
  PRIVATE_DEPS orv::minizip orv::icu)
