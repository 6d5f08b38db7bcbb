// orvane-download, run as the program it is against the scripted map file
// server; orvane-maps then lists what it installed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/MapServerFixture.h"
#include "catalogue/model/ORVMap.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using orvtest::ToolRun;

ToolRun runTool(const std::string& tool, const std::vector<std::string>& arguments,
                const std::string& outputPath) {
  return orvtest::runProgram(tool, arguments, outputPath, orvtest::Captured::OutputAndErrors);
}

class DownloadToolTest : public cataloguetest::MapServerTest {
 protected:
  void SetUp() override {
    MapServerTest::SetUp();
    serve("/v6/LumivoDownloadList_60.sqlite",
          cataloguetest::catalogueFile(testCatalogue(), scratch));
    serve("/v6/vienna.v45.zip", cataloguetest::packageArchive({"vienna"}, scratch));
    serve("/v6/orvane_1373637631.zip",
          cataloguetest::styleSheetArchive("orvane", ORVMap::kOrvaneDefaultStylesheetTimeStamp,
                                           scratch));
    serve("/wikipedia_1_en.zip", cataloguetest::articleArchive(1, "en", "<h1>Wien</h1>", scratch));
  }

  std::vector<std::string> toolOptions() const {
    return {"--storage", storage.path(), "--resources", resourcesDirectory()};
  }
  ToolRun download(const std::vector<std::string>& arguments) {
    auto all = toolOptions();
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runTool("orvane-download", all, temp_.file("download.log"));
  }

  orvtest::TempDir storage;
};

TEST_F(DownloadToolTest, InstallsAServedCityAsTheActiveMap) {
  const ToolRun run = download({"--server", server.url(""), "--map", "1", "--articles"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("Downloading Vienna map: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("installed map 1, Vienna v45 (vienna.orvdb), as the active map"),
            std::string::npos)
      << run.output;

  const std::string documents = base::files::join(storage.path(), "Documents");
  for (const char* name : {"vienna.orvdb", "vienna.orvbin", "orvane_1373637631/orvane.rsdb",
                           "wikipedia_1_en/index.html"}) {
    EXPECT_TRUE(base::files::exists(base::files::join(documents, name))) << name;
  }
  base::Database list;
  ASSERT_TRUE(list.open(base::files::join(documents, "Lumivo.sqlite"), base::OpenMode::ReadOnly));
  EXPECT_EQ(list.queryInt64("select ACTIVE from MAPS where MAP_ID = 1"), 1);
  EXPECT_EQ(list.queryInt64("select IS_WIKIPEDIA_DOWNLOADED from MAPS where MAP_ID = 1"), 1);

  const ToolRun listed = runTool(
      "orvane-maps",
      [&] {
        auto all = toolOptions();
        all.push_back("installed");
        return all;
      }(),
      temp_.file("maps.log"));
  EXPECT_EQ(listed.exitStatus, 0) << listed.output;
  EXPECT_NE(listed.output.find("1  Vienna  v45"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("  active\n"), std::string::npos) << listed.output;
}

TEST_F(DownloadToolTest, SaysWhyNothingWasInstalled) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;
  } cases[] = {{{"--server", server.url(""), "--map", "99"}, 1, "map 99 is not in the catalogue"},
               {{"--server", server.url(""), "--map", "2"},
                1,
                "An error occurred while downloading the map."},
               {{"--server", "ftp://example.org", "--map", "1"},
                2,
                "--server needs an http or https address"},
               {{"--server", server.url("")}, 2, "usage: orvane-download"},
               {{"--lang", "d\xff", "--server", server.url(""), "--map", "1"},
                2,
                "--lang needs a language code in UTF-8"}};
  for (const auto& c : cases) {
    const ToolRun run = download(c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
