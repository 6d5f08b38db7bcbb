// orvane-hub's place photo commands on the installed test town against the
// Hub peer: an own photo and the Hub's merged into the place's list with
// their states and files, a like and a deletion that the next sync sends,
// and what the commands refuse.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubPeer.h"
#include "places/PlacesTestTown.h"
#include "platform/base/Files.h"
#include "platform/gfx/ImageIO.h"
#include "support/ProgramRun.h"

namespace {

class PlacePhotosToolTest : public placestest::TownTest {
 protected:
  // Photo commands that work on a place need the map, so it is on by default. Liking, deleting and
  // syncing name no place and pass false.
  orvtest::ToolRun hub(const std::vector<std::string>& words, bool withMap = true) {
    return runHub(words, withMap);
  }
  // A grey JPEG of 64 x 48.
  std::string pictureFile() {
    const std::vector<std::uint8_t> grey(64 * 48 * 4, 128);
    const auto image = gfx::Image::fromPixels(64, 48, 64 * 4, gfx::PixelLayout::RGBX, grey.data());
    const std::string path = temp_.file("picture.jpg");
    EXPECT_TRUE(base::files::writeFileAtomically(path, gfx::encodeJpeg(image).value_or("")));
    return path;
  }
  // Returns what stands between the first before and the next after behind it, or nothing if
  // either is missing. From "photo x.jpg of place 5" with "photo " and " of place" it cuts
  // "x.jpg".
  static std::string between(const std::string& text, const std::string& before,
                             const std::string& after) {
    const auto start = text.find(before);
    if (start == std::string::npos) return "";
    const auto end = text.find(after, start + before.size());
    return end == std::string::npos
               ? ""
               : text.substr(start + before.size(), end - start - before.size());
  }
  // The added newline ties each expected text to the end of an output line, so a line that goes on
  // with more words does not match. The start is not tied, and the order of the lines is not
  // checked.
  void expectLines(const orvtest::ToolRun& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
    }
  }
};

// One story in which each step builds on what the last one stored: keep an own photo, merge the
// Hub's two, like one, delete the own one, then sync.
TEST_F(PlacePhotosToolTest, ThePlacesPhotosMergedWithTheHubsALikeAndADeletionForTheSync) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const auto stored = hub({"--id", museum, "photo", pictureFile()});
  ASSERT_EQ(stored.exitStatus, 0) << stored.output;
  // The file name is made by the tool, so it has to be read from the output. It is the key for the
  // like, the deletion and the file check further down, hence the ASSERT on its 40 characters.
  const std::string own = between(stored.output, "photo ", " of place");
  // The test town's places have no unique id: the Hub is asked by catalogue id.
  EXPECT_NE(stored.output.find("(catalogue id " + museum + ", unique id )"), std::string::npos);
  ASSERT_EQ(own.size(), 40u) << stored.output;

  // One row for each of the two listings: the first answers with two photos, the second fails with
  // status 500. The raw string is broken off to put in the museum's id, which the request body
  // must carry.
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "POST mapobj/0/images", "expect": {"body": {"orvaneId": )" +
                                          museum + R"(}},
     "envelope": {"success": true, "return": {
       "users": [{"id": 502, "name": "Eva"}],
       "images": [
         {"id": 904, "userId": 502, "likesCount": 3, "like": false, "isTopImage": true,
          "urlPreview": "https://img.example/p/eva.jpg", "urlLarge": "https://img.example/l/eva.jpg"},
         {"id": 905, "likesCount": 1, "like": true,
          "urlPreview": "https://img.example/p/anon.jpg", "urlLarge": "https://img.example/l/anon.jpg"}]}}},
    {"call": "POST mapobj/0/images", "status": 500, "body": "<html>"}
  ])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  const auto listed = hub({"--hub-url", peer.url(), "--id", museum, "photos"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.output;
  // Two photos from the Hub and the own one make 3. The Hub's photos go by the last part of their
  // picture address, and nothing of them is on disk yet, so their files are "none". Photo 905
  // comes without a user, so its line has no author.
  expectLines(listed, {"Hub: 2 photos", "3 photos of place " + museum,
                       "photo " + own +
                           ": new, Hub id -, 0 likes, by Anonymous user (own), files preview large",
                       "photo eva.jpg: in sync, Hub id 904, 3 likes, top photo, by Eva, files none",
                       "photo anon.jpg: in sync, Hub id 905, 1 likes (liked), files none"});
  // Own first, then the top photo.
  EXPECT_LT(listed.output.find("photo " + own), listed.output.find("photo eva.jpg"));
  EXPECT_LT(listed.output.find("photo eva.jpg"), listed.output.find("photo anon.jpg"));

  // The Hub failing: the stored list all the same.
  const auto failed = hub({"--hub-url", peer.url(), "--id", museum, "photos"});
  // The status reports the failed request, while the count of 3 shows that the first listing's
  // merge was stored and not only printed.
  EXPECT_EQ(failed.exitStatus, 1) << failed.output;
  expectLines(failed, {"3 photos of place " + museum});
  EXPECT_TRUE(peer.failures().empty()) << peer.failures().front();

  // The like is applied here without the Hub: the count goes from 3 to 4 and the state from "in
  // sync" to "changed", which marks it for the sync. A second like is answered with "liked
  // already".
  const auto liked = hub({"photo-like", "eva.jpg"}, false);
  EXPECT_EQ(liked.exitStatus, 0) << liked.output;
  expectLines(liked, {"photo eva.jpg: changed, Hub id 904, 4 likes (liked), top photo, by Eva, "
                      "files none"});
  expectLines(hub({"photo-like", "eva.jpg"}, false), {"liked already"});
  // The photo was merged with user 502 as its author, and only an own photo can be deleted.
  EXPECT_EQ(hub({"photo-delete", "eva.jpg"}, false).exitStatus, 1) << "another user's photo";
  const auto deleted = hub({"photo-delete", own}, false);
  EXPECT_EQ(deleted.exitStatus, 0) << deleted.output;
  // Deleting only marks the photo at first: both files are still there, but the next listing
  // leaves it out and counts 2 instead of 3.
  expectLines(deleted, {"photo " + own +
                        ": deleted, Hub id -, 0 likes, by Anonymous user (own), "
                        "files preview large"});
  expectLines(hub({"--id", museum, "photos"}), {"2 photos of place " + museum});

  // The next sync sends the like after its pull and push; the own photo has
  // no Hub id, but its upload's answer may have been lost, so it is deleted
  // on the Hub by its file name.
  auto syncRows = hubtest::parseHubReplyTable(R"([
    {"call": "GET user/pull",
     "envelope": {"success": true, "whoami": 500, "return": {"timestamp": 1700000000}}},
    {"call": "POST user/recommendedOfMapPost", "envelope": {"success": true, "return": {}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": {}}},
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"timestamp": 1700000001, "mapobjs": [{"clientId": 1, "id": 473}]}}},
    {"call": "POST user/push", "envelope": {"success": true, "whoami": 500,
     "return": {"timestamp": 1700000002}}},
    {"call": "POST user/sync/1700000000", "envelope": {"success": true, "whoami": 500,
     "return": {"timestamp": 1700000003}}},
    {"call": "POST user/recommendedOfMapPost", "envelope": {"success": true, "return": {}}},
    {"call": "POST user/stats", "envelope": {"success": true, "return": {}}},
    {"call": "POST mapobj/pull",
     "envelope": {"success": true, "return": {"mapobjs": [], "timestamp": 1700000200}}},
    {"call": "GET app/promoFreeAppADay", "envelope": {"success": true, "return": null}},
    {"call": "GET app/promoThirdParty", "envelope": {"success": true, "return": null}},
    {"call": "POST user/delete/poiImage/0", "envelope": {"success": true, "return": {}}},
    {"call": "POST poiImage/904/like", "expect": {"body": {"like": true}},
     "envelope": {"success": true, "return": {"likesCount": 4}}}
  ])");
  ASSERT_TRUE(syncRows.ok()) << syncRows.error();
  // The deletion's call ends in 0 because the own photo has no Hub id. The like goes to photo 904
  // and is answered with the count of 4 that is already shown.
  hubtest::HubPeer syncPeer(*syncRows);
  const auto synced = hub({"--hub-url", syncPeer.url(), "sync"}, false);
  EXPECT_EQ(synced.exitStatus, 0) << synced.output;
  // Each mismatch the peer noted becomes a failure of its own, so one run shows them all.
  for (const auto& failure : syncPeer.failures()) ADD_FAILURE() << failure;
  // No rows left means the like and the deletion were really sent; a sync that skipped them would
  // also end without a mismatch.
  EXPECT_EQ(syncPeer.rowsLeft(), 0u) << synced.output;
  const auto after = hub({"--id", museum, "photos"});
  expectLines(after, {"2 photos of place " + museum});
  // The answered like turns the state back from "changed" to "in sync" and keeps the count and the
  // user's own like.
  EXPECT_NE(after.output.find("photo eva.jpg: in sync, Hub id 904, 4 likes (liked), top photo"),
            std::string::npos)
      << after.output;
  // The large file outlives the deletion command and is gone only once the sync has told the Hub.
  EXPECT_FALSE(base::files::exists(
      base::files::join(storageDirectory(), "Documents/poiimage/large/" + own)));
}

TEST_F(PlacePhotosToolTest, RefusesWhatItCannotChange) {
  installTown();
  const std::string museum = std::to_string(placeId("Stadtmuseum"));
  const auto stored = hub({"--id", museum, "photo", pictureFile()});
  ASSERT_EQ(stored.exitStatus, 0) << stored.output;
  const std::string own = between(stored.output, "photo ", " of place");
  // Deleted once up front, so that the first two cases meet a photo that was stored and is now
  // marked as deleted, unlike missing.jpg, which never existed.
  ASSERT_EQ(hub({"photo-delete", own}, false).exitStatus, 0);
  struct Refused {
    std::vector<std::string> words;
    int exitStatus;
  };
  // Status 1 is for a photo that cannot be changed, status 2 for the wrong words: no file name,
  // two file names, or a listing without a place.
  for (const Refused& c : std::vector<Refused>{
           // Deleted already.
           {{"photo-like", own}, 1},
           {{"photo-delete", own}, 1},
           {{"photo-like", "missing.jpg"}, 1},
           {{"photo-like"}, 2},
           {{"photo-delete", "a.jpg", "b.jpg"}, 2},
           {{"photos"}, 2},
       }) {
    // Run without the map option, so "photos" arrives with neither a map nor a place.
    const auto run = hub(c.words, false);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.words[0] << "\n" << run.output;
  }
}

}  // namespace
