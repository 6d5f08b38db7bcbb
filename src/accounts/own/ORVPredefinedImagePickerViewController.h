#pragma once

#include <cstdint>
#include <memory>

#include "shell/ui/ORVUIViewController.h"

// Told which predefined avatar the user tapped.
class ORVPredefinedImagePickerViewControllerDelegate {
 public:
  virtual ~ORVPredefinedImagePickerViewControllerDelegate() = default;
  virtual void predefinedImageSelected(std::int32_t avatarNumber) = 0;
};

// "Select Avatar": the twenty avatars that come with the program in a
// scrolling grid; a tap reports the avatar's number. Main thread.
class ORVPredefinedImagePickerViewController : public ORVUIViewController {
 public:
  static constexpr const char* kScreenName = "Avatar Selection";

  ORVPredefinedImagePickerViewController();
  ~ORVPredefinedImagePickerViewController() override;

  void setDelegate(std::weak_ptr<ORVPredefinedImagePickerViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  std::weak_ptr<ORVPredefinedImagePickerViewControllerDelegate> delegate_;
};
