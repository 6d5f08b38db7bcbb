/*
 * Exercises the orvane-article program from the outside, through its arguments, exit status,
 * printed lines and written files. The test first builds the town package, since the archive given
 * to --install comes from there, and then runs the program four times against the same storage
 * directory. The order matters: the first run has to fail because nothing is unpacked yet, and the
 * later ones read what the second run installed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/model/ORVMap.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "support/ProgramRun.h"

namespace {

// orvane-article on the places tests' town, whose package citygen writes
// with its article archives: installed as the article service installs
// them, then the city museum's article shown and its "See also" followed.
class ArticleToolTest : public placestest::TownTest {
 protected:
  // Extra arguments go after the fixed resources, storage and map options, and error messages land
  // in the same output as normal text.
  orvtest::ToolRun article(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--resources", resourcesDirectory(),
                                          "--storage",   storageDirectory(),
                                          "--map",       std::to_string(kMapId)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return orvtest::runProgram("orvane-article", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }
  static void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    // The added newline pins the end of the line but not its start, so text printed before it
    // still matches.
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
};

TEST_F(ArticleToolTest, InstallsTheArticlesThenShowsAnArticleAndFollowsSeeAlso) {
  installTown();
  const std::string maps = storageDirectory() + "/Documents";
  const auto missing = article({"City Museum (Teststadt)"});
  EXPECT_EQ(missing.exitStatus, 1) << "not installed yet\n" << missing.output;

  const auto installed = article({"--install", maps + "/wikipedia_4242_en.zip"});
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;
  EXPECT_TRUE(base::files::exists(maps + "/wikipedia_4242_en/City_Museum_(Teststadt).html"));
  EXPECT_TRUE(base::files::exists(maps + "/wikipedia_4242_en/Testtown.html"));

  const std::string png = temp_.file("museum.png");
  const auto run = article({"City_Museum_(Teststadt)", "--follow", "1", "-o", png});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // The followed article gets its own picture, named by putting "-follow" before the extension:
  // museum.png gives museum-follow.png.
  expectLines(run, {"title City Museum (Teststadt)", "contents (0 entries):",
                    "infobox page: file://" + maps + "/wikipedia_4242_en/Infobox.html",
                    "follow \"Testtown\"", "title Testtown", "written " + png,
                    "written " + temp_.file("museum-follow.png")});
  EXPECT_NE(run.output.find("place Stadtmuseum"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("place Testtown (City)"), std::string::npos) << run.output;
  EXPECT_TRUE(base::files::exists(png));

  const auto nowhere = article({"No Such Article"});
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_NE(nowhere.output.find("no article \"No Such Article\""), std::string::npos);
}

}  // namespace
