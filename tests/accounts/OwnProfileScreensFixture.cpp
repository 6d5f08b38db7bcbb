/*
 * Sets the stage for the own profile's screens and drives them. SetUp registers the layouts,
 * installs account services that pass their calls on to the profile controller, allows syncing and
 * makes Porto the active map. A test then shapes the active user and the stored recommendations,
 * calls showOwnProfile, and reads or taps rows on the controller that call returns. The services,
 * the active map and the settings row are shared by the whole process, so TearDown takes them
 * back.
 */
#include "OwnProfileScreensFixture.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "accounts/ORVHubUserProfileController.h"
#include "accounts/own/ORVOwnProfileLayouts.h"
#include "accounts/own/ORVOwnProfileSettingsRow.h"
#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "accounts/screens/ORVProfileLayouts.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUINavigationController.h"
#include "support/PackageResources.h"

namespace ownprofiletest {

namespace {

// The profile requests as the program sends them.
class OwnProfileAccountServices : public ORVHubAccountServices {
 public:
  // The controller's requests are static; these overrides give them the form of an installable
  // object and pass arguments and replies through unchanged.
  ORVHubUserResponse getUserProfile() override {
    return ORVHubUserProfileController::getUserProfile();
  }
  ORVHubResponse updateProfile(ORVHubUser& user) override {
    return ORVHubUserProfileController::updateProfile(user);
  }
  ORVHubResponse updateUserPicture(ORVHubUser& user) override {
    return ORVHubUserProfileController::updateUserPicture(user);
  }
  ORVHubResponse getUserPicture(ORVHubUser& user, int pictureSize) override {
    return ORVHubUserProfileController::getUserPicturePictureSize(user, pictureSize);
  }
};

}  // namespace

void OwnScreensTest::SetUp() {
  UserScreensTest::SetUp();
  // The texts of the keys that are not texts themselves ("my_profile").
  orvtest::linkPackageStrings(resourcesDirectory());
  // Comes after the linking, so that texts looked up from here on can come from the linked
  // strings.
  ORVLocalization::resetForTesting();
  ORVProfileLayouts::registerLayouts();
  ORVOwnProfileLayouts::registerLayouts();
  ORVHubAccountServices::install(std::make_shared<OwnProfileAccountServices>());
  setSyncAllowed(true);
  usePhone();
  porto_ = std::make_shared<ORVMap>();
  porto_->setMapId(kPortoMapId);
  porto_->setName_localized("Porto");
  ORVMapDatabasePool::sharedInstance()->setActiveMap(porto_);
}

void OwnScreensTest::TearDown() {
  // The window goes before the navigation controller it shows, and the pump lets work left by the
  // closing screens run while the active map is still set.
  window_.reset();
  nav_.reset();
  ui::testing::pump();
  ORVMapDatabasePool::sharedInstance()->setActiveMap(nullptr);
  ORVOwnProfileSettingsRow::install(nullptr);
  ORVGuideServices::reset();
  UserScreensTest::TearDown();
  // Comes after the base tear-down, so the account services stay installed while that runs.
  ORVHubAccountServices::install(nullptr);
}

void OwnScreensTest::setSyncAllowed(bool allowed) {
  ORVGuideServices services;
  // The flag is captured by value, so the answer stays fixed until the next call, which installs a
  // new set of services.
  services.syncAllowed = [allowed] { return allowed; };
  ORVGuideServices::install(std::move(services));
}

void OwnScreensTest::usePhone() {
  ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

std::shared_ptr<ORVHubUser> OwnScreensTest::setLogin(std::int32_t lastLogin,
                                                     std::int64_t authenticated) {
  auto user = ORVHubObjectController::sharedInstance()->activeUser();
  // The values are set between setPersisted(true) and setPersisted(false), and the state is then
  // put back to unchanged, so the login does not look like an edit by the user.
  user->setPersisted(true);
  user->setLastLogin(lastLogin);
  user->setAuthenticated(authenticated);
  user->setPersisted(false);
  user->changeCurrentStateToUnchanged();
  return user;
}

std::int64_t OwnScreensTest::recommend(std::int64_t hubId, const std::string& name) {
  // Hub id 7001 gives local id 701 and 7002 gives 702. Ids used in one test must differ in their
  // last two digits: 7101 would give 701 again.
  const std::int64_t localId = 700 + hubId % 100;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    EXPECT_TRUE(db.update(
        "insert into User (user_id, user_hub_id, name, u_name, about, authenticated, self, "
        "temporary, persistState, lastUpdated) values (?, ?, ?, ?, ?, 1, 0, 0, 0, 0)",
        {localId, hubId, name, name, "Walks " + name}));
    EXPECT_TRUE(db.update(
        "insert into RecommendUser (rec_user_id, rec_user_map_id, score, lastUpdated) values "
        "(?, ?, 1.0, 1)",
        {localId, kPortoMapId}));
  });
  return localId;
}

void OwnScreensTest::recommendSelf() {
  const auto self = ORVHubObjectController::sharedInstance()->activeUser();
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    EXPECT_TRUE(db.update(
        "insert into RecommendUser (rec_user_id, rec_user_map_id, score, lastUpdated) values "
        "(?, ?, 9.0, 1)",
        {self->id(), kPortoMapId}));
  });
}

std::shared_ptr<ORVOwnUserProfileTableViewController> OwnScreensTest::showOwnProfile(bool modally) {
  auto profile = std::make_shared<ORVOwnUserProfileTableViewController>();
  profile->setRefreshHeaderActivated(true);
  profile->setHubUser(ORVHubObjectController::sharedInstance()->activeUser());
  profile->setOpenedModally(modally);
  auto nav = std::make_shared<ORVUINavigationController>(profile);
  nav->setToolbarHidden(true);
  // A test may call this repeatedly; the old window is let go before its navigation controller is
  // replaced.
  window_.reset();
  nav_ = nav;
  window_ = ui::testing::showInWindow(nav_);
  ui::testing::pump();
  // The second pump gives work queued during the first one its turn.
  ui::testing::pump();
  return profile;
}

std::vector<int> OwnScreensTest::rowsBySection(ORVOwnUserProfileTableViewController& profile) {
  std::vector<int> rows;
  auto& table = *profile.tableView();
  for (int section = 0; section < profile.numberOfSectionsInTableView(table); ++section) {
    rows.push_back(table.numberOfRowsInSection(section));
  }
  return rows;
}

std::string OwnScreensTest::rowText(ORVOwnUserProfileTableViewController& profile, int section,
                                    int row) {
  auto cell = profile.tableViewCellForRowAtIndexPath(*profile.tableView(), {section, row});
  if (!cell) return {};
  // An empty text label does not count; the search then falls back to the first label in the cell.
  if (cell->textLabel() && !cell->textLabel()->text().empty()) return cell->textLabel()->text();
  if (auto label = ui::testing::findView<ui::Label>(*cell)) return label->text();
  return {};
}

bool OwnScreensTest::tapRow(ORVOwnUserProfileTableViewController& profile, int section, int row) {
  const bool tapped = ui::testing::selectRow(*profile.tableView(), {section, row});
  ui::testing::pump();
  ui::testing::pump();
  return tapped;
}

}  // namespace ownprofiletest
