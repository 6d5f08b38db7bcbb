#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Types.h"
#include "shell/ui/ORVUIViewController.h"

namespace ui {
class Button;
class Object;
}  // namespace ui

// Told which predefined avatar the user tapped.
class ORVPredefinedImagePickerViewControllerDelegate {
 public:
  virtual ~ORVPredefinedImagePickerViewControllerDelegate() = default;
  // The avatar's number (1..10, 101..110), the user's new standardPicture.
  virtual void avatarSelectedWithIndex(std::int32_t avatarNumber) = 0;
};

// "Select Avatar": the twenty avatars that come with the program in a
// scrolling grid of two columns; a tap reports the avatar's number to the
// delegate and closes the screen. Leaving by the back button reports
// nothing. Main thread.
class ORVPredefinedImagePickerViewController : public ORVUIViewController {
 public:
  static constexpr const char* kScreenName = "Avatar Selection";

  ORVPredefinedImagePickerViewController();
  ~ORVPredefinedImagePickerViewController() override;

  void setDelegate(std::weak_ptr<ORVPredefinedImagePickerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVPredefinedImagePickerViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }

  // The avatars in grid order (two a row, left then right) and the number of
  // each; filled when the view loads.
  const std::vector<ui::Image>& avatarArray() const { return avatarArray_; }
  const std::vector<std::int32_t>& genderNumberArray() const { return genderNumberArray_; }

  // A grid button's action: reports the number at position tag - 1 and pops
  // the screen.
  void buttonClicked(ui::Object* sender);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidUnload() override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

 private:
  std::vector<ui::Image> avatarArray_;
  std::vector<std::int32_t> genderNumberArray_;
  std::weak_ptr<ORVPredefinedImagePickerViewControllerDelegate> delegate_;
};
