// orvane-photos on a written photo library: the albums offered with their
// counts, one album's photos newest first with their sizes, an unknown album
// and a library that cannot be read.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Runs the orvane-photos program on a photo library written anew for each test and checks its exit
// status and what it prints. SetUp writes six photos in three albums, photos() puts the library's
// folder ahead of the arguments and runs the program, and both tests pass a table of cases through
// it.
class PhotosToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order counts: of the Beach photos newest.jpg is written last and must be printed first.
    phototest::writePhotoLibrary(temp_.file("Pictures"), {
                                                             {"Camera Roll", "roll.jpg", 640, 480},
                                                             {"Beach", "old.jpg", 800, 600},
                                                             {"Beach", "small.png", 320, 240},
                                                             {"Beach", "new.jpg", 480, 640},
                                                             {"Beach", "newest.jpg", 1200, 900},
                                                             {"Alpha", "portrait.jpg", 480, 640},
                                                         });
  }
  // An empty `folder` stands for the library of SetUp, so {"albums"} runs as `--photos <Pictures>
  // albums`.
  orvtest::ToolRun photos(std::vector<std::string> arguments, const std::string& folder = {}) {
    arguments.insert(arguments.begin(),
                     {"--photos", folder.empty() ? temp_.file("Pictures") : folder});
    return orvtest::runProgram("orvane-photos", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  }

  orvtest::TempDir temp_;
};

TEST_F(PhotosToolTest, PrintsTheAlbumsAndAnAlbumsOfferedPhotos) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  // Beach counts 4 but lists two: small.png and new.jpg are counted and not offered. Alpha holds a
  // single portrait photo, so it is missing from the albums, yet asking for it succeeds with no
  // output.
  const Case cases[] = {
      {{"albums"}, "Camera Roll\t1\nBeach\t4\n"},
      {{"photos", "Beach"}, "newest.jpg\t1200x900\nold.jpg\t800x600\n"},
      {{"photos", "Camera Roll"}, "roll.jpg\t640x480\n"},
      {{"photos", "Alpha"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const auto run = photos(c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, c.output);
  }
}

TEST_F(PhotosToolTest, FailsOnAnUnknownAlbumAndADeniedLibrary) {
  struct Case {
    std::vector<std::string> arguments;
    std::string folder;
    int exitStatus;
    std::string output;
  };
  // Nothing creates this folder, which makes the library unreadable.
  const std::string missing = temp_.file("missing");
  const Case cases[] = {
      {{"photos", "Mountains"}, "", 1, "no album named Mountains"},
      {{"albums"}, missing, 1, "authorization status 2\n"},
      {{"photos", "Beach"}, missing, 1, "authorization status 2\n"},
      {{"pictures"}, "", 2, "usage:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const auto run = photos(c.arguments, c.folder);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    // Only a part of the output is looked for, as the message may have more text around it.
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
  }
}

}  // namespace
