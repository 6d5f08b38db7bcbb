// The files of the user's Hub content (the database with its journal, the
// copies kept aside and sent to support, the user-content index, the photos)
// and their folders are the owner's only under the usual umask 022; a
// database an older version left readable by everyone is narrowed when it
// opens and keeps its rows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub/HubTestSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSupport.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Image.h"
#include "searchindex/objects/QXIndex.h"
#include "shell/ORVDocumentStorage.h"
#include "support/FileModes.h"

namespace {

using orvtest::permissionBits;

class HubFileModesTest : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    hubtest::installPinRecords();
    hub_ = ORVHubPersistController::sharedInstance();
  }
  std::string stored(const std::string& name) const {
    return base::files::join(ORVDocumentStorage::storagePath(), name);
  }

  // Set before the fixture's shell makes the storage directories.
  orvtest::ScopedUmask umask_{022};
  std::shared_ptr<ORVHubPersistController> hub_;
};

TEST_F(HubFileModesTest, EveryFileOfTheUsersContentIsTheOwnersOnly) {
  struct Expected {
    std::string label;
    std::string path;
    int mode;
  };
  std::vector<Expected> table = {
      {"storage directory", ORVDocumentStorage::storagePath(), 0700},
      {"Hub database", hub_->dbFileName(), 0600},
  };

  // The journal, while a write is under way.
  hub_->inDatabase([&](base::Database& db) {
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(
        db.update("insert into lists (list_name, list_index, lastUpdated) values "
                  "('Porto by night', 0, 1)"));
    EXPECT_EQ(permissionBits(hub_->dbFileName() + "-journal"), 0600) << "journal";
    ASSERT_TRUE(db.commit());
  });

  // The user-content index.
  const auto index = hub_->hubIndexFile();
  ASSERT_TRUE(index);
  index->setEntry(std::make_shared<hubtest::PinRecord>("pin-9", "Jardim"));
  ASSERT_TRUE(index->publishChanges());
  table.push_back({"user-content index", hub_->hubIdxFileName(), 0600});

  // A photo of a place, its folders made here.
  auto place = std::make_shared<ORVPublicMapObject>();
  place->setOrvaneId(900100360);
  place->setName(std::string("Palácio da Bolsa"));
  std::vector<std::uint8_t> pixels(64 * 48 * 4, 200);
  const gfx::Image picture =
      gfx::Image::fromPixels(64, 48, 64 * 4, gfx::PixelLayout::RGBA, pixels.data());
  ASSERT_TRUE(ORVHubObjectController::storePOIImage(place, picture, std::nullopt));
  base::drainGlobalQueues();
  const auto photos = base::files::listDirectory(ORVHubPOIImage::getLargeImagePath());
  ASSERT_EQ(photos.size(), 1u);
  table.push_back({"photo folder", ORVHubPOIImage::getRootImagePath(), 0700});
  table.push_back({"large photos", ORVHubPOIImage::getLargeImagePath(), 0700});
  table.push_back({"previews", ORVHubPOIImage::getPreviewImagePath(), 0700});
  table.push_back(
      {"large photo", base::files::join(ORVHubPOIImage::getLargeImagePath(), photos[0]), 0600});
  table.push_back(
      {"preview", base::files::join(ORVHubPOIImage::getPreviewImagePath(), photos[0]), 0600});

  // The copy sent to support.
  const std::string supportCopy = stored("support-copy.sqlite");
  ASSERT_TRUE(ORVHubSupport::copyHubDatabase(supportCopy));
  table.push_back({"support copy", supportCopy, 0600});

  auto check = [](const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
      EXPECT_EQ(permissionBits(e.path), e.mode)
          << e.label << " (" << e.path << "): " << std::oct << permissionBits(e.path);
    }
  };
  check(table);

  // The database kept aside at a forced log-out, and the one that replaces it.
  hub_->logoutKeepingDatabase();
  std::string kept;
  for (const auto& name : base::files::listDirectory(ORVDocumentStorage::storagePath())) {
    if (name.starts_with(ORVHubPersistController::kKeptDatabasePrefix)) kept = name;
  }
  ASSERT_FALSE(kept.empty());
  check({{"kept copy", stored(kept), 0600}, {"new Hub database", hub_->dbFileName(), 0600}});
}

TEST_F(HubFileModesTest, AnOlderReadableDatabaseIsNarrowedWithALoggedLineAndKeepsItsRows) {
  ASSERT_TRUE(hub_->executeUpdateWithArgs(
      "insert into lists (list_name, list_index, lastUpdated) values ('Porto by night', 0, 1)",
      {}));
  const std::string path = hub_->dbFileName();
  const std::string backup = base::files::join(base::paths().documents, "hubbackuped.sqlite");
  for (const bool fromBackup : {false, true}) {
    SCOPED_TRACE(fromBackup ? "restored from the legacy backup" : "left by an older version");
    hub_.reset();
    resetHubSingletons();
    if (fromBackup) {
      ASSERT_TRUE(base::files::rename(path, backup));
    }
    ASSERT_EQ(::chmod(fromBackup ? backup.c_str() : path.c_str(), 0644), 0);
    std::vector<std::string> lines;
    {
      base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
        if (line.find(path) != std::string::npos) lines.push_back(line);
      });
      hub_ = ORVHubPersistController::sharedInstance();
    }
    EXPECT_EQ(permissionBits(path), 0600);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_FALSE(base::files::exists(backup));
    std::optional<std::string> name;
    hub_->inDatabase(
        [&](base::Database& db) { name = db.queryText("select list_name from lists"); });
    EXPECT_EQ(name, "Porto by night");
  }
}

}  // namespace
