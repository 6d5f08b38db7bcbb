/*
 * Shows the community screen above the plain settings root, prints its title and the text of its
 * rows, and writes the window as a picture. The device set-up runs before the screen is made, and
 * the rows are read through the table once it is in a window.
 */
#include "CommunityScreen.h"

#include <cstdio>
#include <memory>

#include "AccountScreens.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "social/sharing/ORVSocialViewController.h"

namespace orvscreen {

bool isCommunityScreen(const std::string& screenName) {
  return screenName == "community";
}

int runCommunityScreen(const base::CommandLine&, const std::string& out) {
  setUpDeviceScreen();
  auto screen = std::make_shared<ORVSocialViewController>();
  auto window = showAboveSettings(screen);

  std::printf("%s\n", screen->title().c_str());
  auto table = screen->tableView();
  for (int section = 0; section < table->numberOfSections(); ++section) {
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      auto cell = table->cellForRowAtIndexPath({section, row});
      // The table may hold no cell for a row, such as one scrolled out of view; the controller
      // then builds it, so the list covers more than the visible rows.
      if (!cell) cell = screen->tableViewCellForRowAtIndexPath(*table, {section, row});
      std::printf("  %s\n", cell ? cell->textLabel()->text().c_str() : "");
    }
  }
  ui::testing::pump();
  if (!window->writeSnapshot(out)) {
    std::fprintf(stderr, "orvane-screen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("written %s\n", out.c_str());
  return 0;
}

}  // namespace orvscreen
