#include "accounts/own/ORVOwnProfileLayouts.h"

#include <memory>
#include <vector>

#include "accounts/own/ORVOwnUserProfileTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/ui/ORVRectButton.h"

namespace {

using OwnProfileObjects = std::vector<std::shared_ptr<ui::Object>>;

// The header cell: the large picture at the top left, the name beside it
// and, under the name, the login state (made by the screen); the about text
// below both (the screen sizes it and places the detail lines under it).
struct OwnProfileHeader {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ui::Label> name;
  std::shared_ptr<ui::Label> about;
  std::shared_ptr<ui::ImageView> avatar;
  std::shared_ptr<ui::Button> signupAndLogin;
};

OwnProfileHeader ownProfileHeader(double width) {
  OwnProfileHeader made;
  made.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  made.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  made.avatar = std::make_shared<ui::ImageView>(ui::Rect(15, 15, 66, 66));
  made.name = std::make_shared<ui::Label>(ui::Rect(100, 20, width - 115, 26));
  made.name->setFont(ui::Font::boldSystem(18));
  made.name->setBackgroundColor(ui::Color::clear());
  made.about = std::make_shared<ui::Label>(ui::Rect(15, 95, width - 30, 0));
  made.about->setFont(ui::Font::system(13));
  made.about->setBackgroundColor(ui::Color::clear());
  made.signupAndLogin = ui::Button::buttonWithType(ui::ButtonType::Custom);
  made.signupAndLogin->setFrame({100, 50, width - 115, 30});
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
// above the button's word; the screen lays them out by the cell's width.
struct OwnProfileStats {
  std::shared_ptr<ui::TableViewCell> cell;
  std::shared_ptr<ORVRectButton> buttons[3];
  std::shared_ptr<ui::Label> counts[3];
};

OwnProfileStats ownProfileStats(double width) {
  OwnProfileStats made;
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
    made.counts[i]->setUserInteractionEnabled(false);
    made.cell->contentView()->addSubview(made.buttons[i]);
  }
  for (const auto& count : made.counts) made.cell->contentView()->addSubview(count);
  return made;
}

OwnProfileObjects ownUserProfileLayout(ui::Object* owner) {
  auto table = std::make_shared<ui::TableView>(ui::Screen::mainScreen().bounds(),
                                               ui::TableViewStyle::Grouped);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
  const double width = table->bounds().width - 20;
  auto header = ownProfileHeader(width);
  auto stats = ownProfileStats(width);
  // The logout row: one label across the cell, centred.
  auto logout = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  auto logoutLabel = std::make_shared<ui::Label>(logout->contentView()->bounds());
  logoutLabel->setTextAlignment(ui::TextAlignment::Center);
  logoutLabel->setBackgroundColor(ui::Color::clear());
  logoutLabel->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  logout->contentView()->addSubview(logoutLabel);
  if (auto* screen = dynamic_cast<ORVOwnUserProfileTableViewController*>(owner)) {
    screen->setOutlets({header.cell, stats.cell, header.name, header.about, header.avatar,
                        header.signupAndLogin, stats.buttons[0], stats.buttons[1], stats.buttons[2],
                        stats.counts[0], stats.counts[1], stats.counts[2]});
    screen->setOwnOutlets({logout, logoutLabel});
  }
  return {table, header.cell, stats.cell, logout};
}

}  // namespace

void ORVOwnProfileLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVOwnUserProfileTableViewController::kOwnNibName, &ownUserProfileLayout);
}

void ORVOwnProfileLayouts::registerLayoutsOnce() {
  if (!ui::Nib::exists(ORVOwnUserProfileTableViewController::kOwnNibName)) registerLayouts();
}
