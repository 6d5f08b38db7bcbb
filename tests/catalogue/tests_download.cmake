# Tests of the download engine, in a program of their own: they link the
# HTTP client and the scripted test server, which the map model's tests do not need.
orv_test(catalogue_download_tests
  SOURCES
    ArchiveUnpackerTest.cpp
    ArticleAndStyleSheetDownloadTest.cpp
    CatalogueTestSupport.cpp
    DownloadServiceTest.cpp
    ListsTestSupport.cpp
    ZipTestArchive.cpp
  DEPS orv_catalogue_download orv_citygen orv_shell orv_test_httpserver orv::minizip orv::icu orv::json)

orv_fuzzer(catalogue_archive_unpacker_fuzzer
  SOURCES ArchiveUnpackerFuzzer.cpp ZipTestArchive.cpp
  DEPS orv_catalogue_download orv::minizip)
if(TARGET catalogue_archive_unpacker_fuzzer)
  target_include_directories(catalogue_archive_unpacker_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
