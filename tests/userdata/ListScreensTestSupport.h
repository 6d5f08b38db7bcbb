#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserDataTestSupport.h"

class ORVMap;
class ORVHubList;
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

namespace userdatatest {

// List screens over the Hub database: Porto as the active map (a map record
// with Porto's bounds), the package images and the list layouts, the
// analytics recorded, and a phone or tablet window.
class ListScreensTest : public UserDataTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shows `screen` as the root of a navigation controller in a window.
  void show(const std::shared_ptr<ui::ViewController>& screen);
  // Lets the background work and the main loop run to an end.
  static void settle();
  // Writes the window into build/test-output/userdata/<name>.
  void snapshot(const std::string& name);
  void useTablet();

  // A Porto place stored in the Hub database.
  std::shared_ptr<ORVPublicMapObject> portoPlace(std::int64_t orvaneId, const std::string& name,
                                                 double latitude, double longitude,
                                                 const std::string& district = "Vitória");
  // Three pinned Porto places: Palácio da Bolsa, Torre dos Clérigos, Sé do Porto.
  std::vector<std::shared_ptr<ORVPublicMapObject>> pinThreePlaces();
  std::shared_ptr<ORVHubList> addList(const std::string& name);
  // Whether the place is a member of the list in the Hub database.
  bool isMember(const ORVPublicMapObject& place, const ORVHubList& list);
  bool isPinned(const ORVPublicMapObject& place);

  std::optional<hubtest::TestPosition> position_;
  std::shared_ptr<ORVMap> porto_;
  std::vector<std::string> pageViews_;
  bool hubEnabled_ = false;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

}  // namespace userdatatest
