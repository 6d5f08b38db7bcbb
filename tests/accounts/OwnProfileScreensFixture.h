#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UserScreensFixture.h"

class ORVMap;
class ORVOwnUserProfileTableViewController;
namespace ui {
class TableView;
}

// What the own profile's tests share, above the users' screens' fixture: the
// own profile's layouts, the profile requests going to the Hub as the
// program sends them, syncing allowed (or not), Porto (map 9001) as the
// active map, and the own profile shown as the user button opens it.
namespace ownprofiletest {

constexpr std::int64_t kPortoMapId = 9001;

class OwnScreensTest : public userscreens::UserScreensTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void setSyncAllowed(bool allowed);
  static void usePhone();
  // The active user's login kind and authentication (kept in memory).
  static std::shared_ptr<ORVHubUser> setLogin(std::int32_t lastLogin, std::int64_t authenticated);
  // Stores a user with that Hub id and name and recommends him for Porto;
  // returns the user's local id.
  std::int64_t recommend(std::int64_t hubId, const std::string& name);
  // Recommends the device's own user for Porto.
  void recommendSelf();

  // The own profile as the user button opens it: the active user, the
  // refresh header on, opened modally (`modally`), at the root of a
  // navigation controller with the toolbar hidden, in a window.
  std::shared_ptr<ORVOwnUserProfileTableViewController> showOwnProfile(bool modally);
  // The rows of each of the seven sections.
  static std::vector<int> rowsBySection(ORVOwnUserProfileTableViewController& profile);
  // The text of the row's cell (its text label, else its first label).
  static std::string rowText(ORVOwnUserProfileTableViewController& profile, int section, int row);
  // Taps the row (selects it as the user does) and runs the main loop.
  static bool tapRow(ORVOwnUserProfileTableViewController& profile, int section, int row);

  std::shared_ptr<ORVMap> porto_;
};

}  // namespace ownprofiletest
