// orvane-hub photo on the installed test town: a camera picture of 4000 x
// 3000 kept as a 2592 x 1944 JPEG with its metadata and a 640 x 480 preview,
// and the command lines it refuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/ImageIO.h"
#include "support/ProgramRun.h"

namespace {

// Both tests drive the command line tool and judge it by its exit status, its output and the files
// it leaves under the storage directory.
class PhotoToolTest : public placestest::TownTest {
 protected:
  // The false leaves the map option out, so each test spells out --map itself and can drop it or
  // name another map.
  orvtest::ToolRun hub(const std::vector<std::string>& words) { return runHub(words, false); }
  // A grey picture of that size as a camera's JPEG with its position.
  std::string cameraFile(int width, int height) {
    // The cast comes first so that the whole product is computed as size_t. A picture of 4000 x
    // 3000 takes 48,000,000 bytes, four for each pixel.
    const std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height * 4, 128);
    const auto image =
        gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBX, grey.data());
    const auto jpeg = gfx::encodeJpeg(
        image, nlohmann::json{{"{GPS}", {{"Latitude", 47.14}, {"Longitude", 9.52}}}});
    const std::string path = temp_.file("camera.jpg");
    // An EXPECT, because ASSERT macros cannot be used in a function that returns a value. The &&
    // keeps a failed encoding from being dereferenced.
    EXPECT_TRUE(jpeg && base::files::writeFileAtomically(path, *jpeg));
    return path;
  }
};

TEST_F(PhotoToolTest, KeepsALargeCopyWithItsMetadataAndAPreview) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const auto run =
      hub({"--map", std::to_string(kMapId), "--id", museum, "photo", cameraFile(4000, 3000)});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // Both copies keep the 4:3 shape: 4000 x 3000 times 0.648 is 2592 x 1944, and times 0.16 is 640
  // x 480. The latitude must come back out of the stored file's metadata.
  for (const std::string& expected : std::vector<std::string>{
           "4000 x 3000, with metadata\n", "(catalogue id " + museum + ", unique id ",
           "): state 1\n", ".jpg: 2592 x 1944, ", "\"Latitude\":47.14", "\"XResolution\":2592.0",
           ".jpg: 640 x 480, "}) {
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
  }
  const auto large =
      base::files::listDirectory(base::files::join(storageDirectory(), "Documents/poiimage/large"));
  ASSERT_EQ(large.size(), 1u) << run.output;
  // A UUID in text form has 36 characters and the ending adds 4.
  EXPECT_EQ(large.front().size(), 40u) << "a new UUID and \".jpg\"";
}

TEST_F(PhotoToolTest, RefusesWhatItCannotStore) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const std::string map = std::to_string(kMapId);
  const std::string picture = cameraFile(64, 48);
  // The name ends like a picture's, so the refusal has to come from the content.
  ASSERT_TRUE(base::files::writeFileAtomically(temp_.file("not-a-picture.jpg"), "text"));
  struct Case {
    std::vector<std::string> words;
    int exitStatus;
  };
  // Status 2 stands for an incomplete command line: no place, no map or no file name. Status 1
  // stands for complete words that cannot be carried out, such as a file of plain text or a place
  // id of 999999.
  const std::vector<Case> cases = {
      {{"--map", map, "photo", picture}, 2},
      {{"--id", museum, "photo", picture}, 2},
      {{"--map", map, "--id", museum, "photo"}, 2},
      {{"--map", map, "--id", museum, "photo", temp_.file("not-a-picture.jpg")}, 1},
      {{"--map", map, "--id", museum, "photo", temp_.file("missing.jpg")}, 1},
      {{"--map", map, "--id", "999999", "photo", picture}, 1},
      {{"--map", "77", "--id", museum, "photo", picture}, 1},
  };
  for (const Case& c : cases) {
    const auto run = hub(c.words);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  }
  EXPECT_TRUE(
      base::files::listDirectory(base::files::join(storageDirectory(), "Documents/poiimage/large"))
          .empty())
      << "nothing stored";
}

}  // namespace
