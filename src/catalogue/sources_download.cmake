# The download engine: the HTTP download service with its archive unpacker,
# and the article and style-sheet downloads. A library of its own on top of
# orv_catalogue, so that the map model and its readers (tile source, places)
# do not link the HTTP client.
orv_library(orv_catalogue_download
  SOURCES
    ORVArchiveUnpacker.cpp
    ORVDownloadService.cpp
  HEADERS
    ORVArchiveUnpackerDelegate.h
    ORVDownloadServiceDelegate.h
    ORVDownloadServiceProgressDelegate.h
  DEPS orv_catalogue orv_net
  PRIVATE_DEPS orv::minizip orv::icu)
