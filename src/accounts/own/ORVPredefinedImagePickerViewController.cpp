/*
 * Shows the predefined avatars as a grid of buttons and turns a tap into an avatar number. Loading
 * the view fills two parallel lists, numbers and images; each appearance builds a grid from the
 * images and swaps it in as the screen's view. A tapped button's tag leads back into the number
 * list, so the two lists must keep the same order and length.
 */
#include "accounts/own/ORVPredefinedImagePickerViewController.h"

#include <string>

#include "accounts/own/ORVCredentialLayouts.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "shell/ORVLocalization.h"

namespace {

// The avatars in grid order: a face (101..110) on the left, a figure
// (1..10) on the right of each row.
std::vector<std::int32_t> pickerAvatarNumbers() {
  // The result runs 101, 1, 102, 2 and so on up to 110, 10, so an even position holds a face and
  // an odd one a figure.
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 1; i <= 10; ++i) {
    numbers.push_back(100 + i);
    numbers.push_back(i);
  }
  return numbers;
}

}  // namespace

ORVPredefinedImagePickerViewController::ORVPredefinedImagePickerViewController() = default;
ORVPredefinedImagePickerViewController::~ORVPredefinedImagePickerViewController() = default;

void ORVPredefinedImagePickerViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  setTitle(ORVLocalization::localizedString("Select Avatar"));
  genderNumberArray_ = pickerAvatarNumbers();
  avatarArray_.clear();
  for (const std::int32_t number : genderNumberArray_) {
    // One image is added per number, which keeps position n of both lists on the same avatar.
    avatarArray_.push_back(ui::imageNamed("avatar_" + std::to_string(number) + "_large"));
  }
}

void ORVPredefinedImagePickerViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // The grid is made anew each time, as wide as the screen's view is now.
  const std::shared_ptr<ui::View> previous = view();
  const double width = previous->bounds().width;
  // The button action holds the screen weakly, since the screen owns the grid and an owning action
  // could keep both alive.
  std::weak_ptr<ORVPredefinedImagePickerViewController> weak =
      weakSelf<ORVPredefinedImagePickerViewController>();
  auto grid = ORVCredentialLayouts::avatarGrid(ui::Screen::mainScreen().bounds(), width,
                                               avatarArray_, [weak](ui::Object* sender) {
                                                 if (auto screen = weak.lock()) {
                                                   screen->buttonClicked(sender);
                                                 }
                                               });
  grid->setAutoresizingMask(previous->autoresizingMask());
  // Shown already (by the navigation controller): the grid takes the old
  // view's place and frame.
  if (ui::View* holder = previous->superview()) {
    grid->setFrame(previous->frame());
    // The grid goes in while the old view is still there to mark the place among its siblings;
    // removing the old view first would lose that mark.
    holder->insertSubviewAboveSubview(grid, previous.get());
    previous->removeFromSuperview();
  }
  setView(grid);
}

void ORVPredefinedImagePickerViewController::buttonClicked(ui::Object* sender) {
  auto* button = dynamic_cast<ui::Button*>(sender);
  if (!button) return;
  // Tags count from 1: tag 4 gives position 3, which holds number 2. A button with tag 0 gives -1
  // and is ignored by the range check.
  const int position = button->tag() - 1;
  if (position < 0 || position >= static_cast<int>(genderNumberArray_.size())) return;
  const std::int32_t number = genderNumberArray_[static_cast<std::size_t>(position)];
  // The listener gets the avatar's number, not its grid position, and hears it before the screen
  // is popped. Without a listener the tap still closes the screen.
  if (auto listener = delegate_.lock()) listener->avatarSelectedWithIndex(number);
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ORVPredefinedImagePickerViewController::viewDidUnload() {
  ORVUIViewController::viewDidUnload();
  delegate_.reset();
}

std::optional<std::string> ORVPredefinedImagePickerViewController::orv_nameForScreenTracking()
    const {
  return std::string(kScreenName);
}
