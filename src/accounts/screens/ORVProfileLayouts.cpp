/*
 * Builds the views of the profile screen in code and registers the builder under the screen's
 * layout name. When the layout is made, profileTable() creates the table and the two shared cells,
 * and otherUserProfileLayout() adds the follow and report cells and hands everything to the owner
 * as outlets. Widths derive from the table's width at that moment.
 */
#include "accounts/screens/ORVProfileLayouts.h"

#include <memory>
#include <vector>

#include "accounts/screens/ORVOtherUserProfileTableViewController.h"
#include "hub/ORVHubUser.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVRectButton.h"

namespace {

using ProfileObjects = std::vector<std::shared_ptr<ui::Object>>;

// The header cell: the large picture at the top left, the name beside it,
// the about text below both (the screen sizes it and places the detail
// lines under it).
struct ProfileHeader {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::Label> name;
  std::shared_ptr<ui::Label> about;
  std::shared_ptr<ui::ImageView> avatar;
  std::shared_ptr<ui::Button> signupAndLogin;
};

// The name and the button start at 100, right of the picture's edge at 81, and end 15 short of the
// width: for a width of 300 they are 185 wide and end at 285. The about text starts at 95, 14
// below the picture, with no height yet.
ProfileHeader profileHeader(double width) {
  ProfileHeader made;
  made.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  made.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double side = 66;
  made.avatar = std::make_shared<ui::ImageView>(ui::Rect(15, 15, side, side));
  made.name = std::make_shared<ui::Label>(ui::Rect(100, 20, width - 115, 26));
  made.name->setFont(ui::Font::boldSystem(18));
  made.name->setBackgroundColor(ui::Color::clear());
  made.about = std::make_shared<ui::Label>(ui::Rect(15, 95, width - 30, 0));
  made.about->setFont(ui::Font::system(13));
  made.about->setBackgroundColor(ui::Color::clear());
  made.signupAndLogin = ui::Button::buttonWithType(ui::ButtonType::Custom);
  made.signupAndLogin->setFrame({100, 50, width - 115, 30});
  // The casts give the list a single element type, which the loop needs to deduce it from four
  // different view classes.
  for (const std::shared_ptr<ui::View>& view :
       {std::static_pointer_cast<ui::View>(made.avatar),
        std::static_pointer_cast<ui::View>(made.name),
        std::static_pointer_cast<ui::View>(made.about),
        std::static_pointer_cast<ui::View>(made.signupAndLogin)}) {
    made.cell->addSubview(view);
  }
  return made;
}

// The statistics cell: three buttons side by side, each with its count
// label above the button's word; the screen lays them out by the cell's
// width.
struct ProfileStats {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ORVRectButton> buttons[3];
  std::shared_ptr<ui::Label> counts[3];
};

// Splits the width into equal thirds: for 300, the buttons start at 0, 100 and 200. Each count
// covers 6 to 34 of its button's height of 60, leaving the lower part for the word.
ProfileStats profileStats(double width) {
  ProfileStats made;
  made.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  made.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const double third = width / 3;
  for (int i = 0; i < 3; ++i) {
    made.buttons[i] = std::make_shared<ORVRectButton>(ui::Rect(third * i, 0, third, 60));
    made.buttons[i]->setFillColor(ui::Color::white(1));
    made.buttons[i]->setNoGradient(true);
    made.counts[i] = std::make_shared<ui::Label>(ui::Rect(third * i, 6, third, 28));
    made.counts[i]->setTextAlignment(ui::TextAlignment::Center);
    made.counts[i]->setBackgroundColor(ui::Color::clear());
    // The label lies over its button, so it must let touches through for a tap on the number to
    // reach the button.
    made.counts[i]->setUserInteractionEnabled(false);
    made.cell->contentView()->addSubview(made.buttons[i]);
  }
  // Added after all the buttons so that the counts are drawn on top of them.
  for (const auto& count : made.counts) made.cell->contentView()->addSubview(count);
  return made;
}

// An owner of another class, or null, gets no outlets, but the objects are still built and
// returned. The returned list names the table and the cells; images and labels are held by the
// cells they were added to.
ProfileObjects otherUserProfileLayout(ui::Object* owner) {
  auto made = ORVProfileLayouts::profileTable();
  auto follow = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto followImage = std::make_shared<ui::ImageView>();
  auto followLabel = std::make_shared<ui::Label>();
  follow->contentView()->addSubview(followImage);
  follow->contentView()->addSubview(followLabel);
  auto report = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto reportLabel = std::make_shared<ui::Label>();
  report->contentView()->addSubview(reportLabel);
  if (auto* screen = dynamic_cast<ORVOtherUserProfileTableViewController*>(owner)) {
    screen->setOutlets(made.outlets);
    // Filled by position, so the order must follow the fields of HeldOutlets; two swapped cells or
    // labels would still compile.
    screen->setHeldOutlets({follow, report, followImage, followLabel, reportLabel});
  }
  return {made.table, made.outlets.userDetailTableViewCell, made.outlets.userStatsTableViewCell,
          follow, report};
}

}  // namespace

ORVProfileLayouts::ProfileTable ORVProfileLayouts::profileTable() {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  // The cells are laid out 20 narrower than the table: a table 320 wide gives 300.
  const double width = table->bounds().width - 20;
  auto header = profileHeader(width);
  auto stats = profileStats(width);
  // Also filled by position: cells, header views, three buttons, then their three counts. Button
  // and count of the same index belong together.
  return {table,
          {header.cell, stats.cell, header.name, header.about, header.avatar, header.signupAndLogin,
           stats.buttons[0], stats.buttons[1], stats.buttons[2], stats.counts[0], stats.counts[1],
           stats.counts[2]}};
}

// Passes the builder's address only; no view is created at this point.
void ORVProfileLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVOtherUserProfileTableViewController::kNibName, &otherUserProfileLayout);
}

// The registered name itself serves as the mark that this was done, so no separate flag is kept
// and each screen's constructor can call it.
void ORVProfileLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVOtherUserProfileTableViewController::kNibName)) registerLayouts();
}
