/*
 * Fills a maps directory with one map's files and similarly named neighbours, then checks what the
 * removal calls delete and what they leave. SetUp runs before each test, so no test sees another's
 * deletions. Comparing the whole listing catches a file too many as well as one too few.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/CatalogueTestSupport.h"
#include "catalogue/model/ORVMap.h"
#include "catalogue/model/ORVMapFiles.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"

namespace cataloguetest {
namespace {

class MapFileRemovalTest : public CatalogueTest {
 protected:
  // Files of the map "vienna" and of its neighbours in the maps directory.
  void SetUp() override {
    CatalogueTest::SetUp();
    for (const char* name :
         {"vienna.orvdb", "vienna.orvbin", "vienna.orvdbAddon", "vienna.idx", "vienna.bidx",
          "vienna", "vienna.old.zip", "vienna.sqlite", "viennaX.orvdb", "hub.idx", "hub.sqlite",
          "Lumivo.sqlite", "orvane_1373637631/orvane.rsdb"}) {
      touch(mapsDirectory() + "/" + name);
    }
  }

  std::vector<std::string> remaining() { return base::files::listDirectory(mapsDirectory()); }

  // Must be in the order of the listing, capitals first. The orvane_1373637631 folder counts as
  // one entry, without the file inside it.
  const std::vector<std::string> everything_ = {
      "Lumivo.sqlite",     "hub.idx",       "hub.sqlite",     "orvane_1373637631", "vienna",
      "vienna.bidx",       "vienna.idx",    "vienna.old.zip", "vienna.orvbin",     "vienna.orvdb",
      "vienna.orvdbAddon", "vienna.sqlite", "viennaX.orvdb"};
};

TEST_F(MapFileRemovalTest, RemovesExactlyTheFilesOfTheMap) {
  // Files are not put back between passes: the first removes five of the thirteen entries, the
  // second checks that the versioned zip name leaves the other eight alone.
  for (const char* name : {"vienna.orvdb", "vienna.v42.zip"}) {
    SCOPED_TRACE(name);
    ORVMapFiles::removeAllMapFilesWithAllExtensionWithName(name);
    EXPECT_EQ(remaining(), (std::vector<std::string>{
                               "Lumivo.sqlite", "hub.idx", "hub.sqlite", "orvane_1373637631",
                               "vienna", "vienna.old.zip", "vienna.sqlite", "viennaX.orvdb"}));
  }
}

TEST_F(MapFileRemovalTest, RefusesNamesThatCouldReachOtherFiles) {
  for (const char* name : {"../vienna.orvdb", "sub/vienna.orvdb", "/tmp/vienna.orvdb", "hub.orvdb",
                           "hub.idx", ".orvdb", "", "vien na.orvdb", "..", "*.orvdb"}) {
    int errors = 0;
    {
      // A refused name must log exactly one error and delete nothing, so the same full directory
      // serves every pass.
      base::LogCapture capture([&](base::LogLevel level, const std::string&, const std::string&) {
        if (level == base::LogLevel::Error) ++errors;
      });
      ORVMapFiles::removeAllMapFilesWithAllExtensionWithName(name);
    }
    EXPECT_EQ(errors, 1) << name;
    EXPECT_EQ(remaining(), everything_) << name;
  }
}

TEST_F(MapFileRemovalTest, RemovesTheArticlesOfEveryLanguageOfTheMap) {
  const std::string dir = ORVMap::wikiDirectoryPath();
  for (const char* name : {"wikipedia_7_en.zip", "wikipedia_7_de/index.html",
                           "wikipedia_71_en/index.html", "wikipedia_7", "wikipedia_17_en"}) {
    touch(dir + "/" + name);
  }
  ORVMapFiles::removeAllWikiPlusFiles(7);
  // The deletions may still be queued when the call returns, so the checks have to wait for them.
  base::drainGlobalQueues();
  for (const char* gone : {"wikipedia_7_en.zip", "wikipedia_7_de"}) {
    EXPECT_FALSE(base::files::exists(dir + "/" + gone)) << gone;
  }
  // The id has to match as a whole: 71 and 17 merely contain a 7, and wikipedia_7 lacks the
  // language part.
  for (const char* kept : {"wikipedia_71_en", "wikipedia_7", "wikipedia_17_en", "vienna.orvdb"}) {
    EXPECT_TRUE(base::files::exists(dir + "/" + kept)) << kept;
  }
}

}  // namespace
}  // namespace cataloguetest
