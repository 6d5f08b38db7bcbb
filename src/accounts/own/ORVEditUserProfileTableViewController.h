#pragma once

#include <cstdint>
#include <memory>

#include "shell/ui/ORVUITableViewController.h"

class ORVMapViewPresentationDelegate;
class ORVOwnUserProfileTableViewController;

// "Edit": the form in which the user edits the own Hub profile (name,
// gender, about text, website, location, phone, newsletter, avatar), shows
// how he is logged in and leads to log-in, e-mail verification and the
// password and e-mail changes. Save writes the active user as changed and
// asks for a push. From the layout "ORVEditUserProfileTableViewController".
// Main thread.
class ORVEditUserProfileTableViewController : public ORVUITableViewController {
 public:
  static constexpr const char* kNibName = "ORVEditUserProfileTableViewController";
  static constexpr const char* kScreenName = "Edit User Profile";
  // The field that takes the cursor when the screen appears.
  static constexpr std::int32_t kFocusNone = 0;
  static constexpr std::int32_t kFocusUserName = 1;
  static constexpr std::int32_t kFocusAboutText = 2;
  static constexpr std::int32_t kFocusLocation = 4;

  ORVEditUserProfileTableViewController();
  ~ORVEditUserProfileTableViewController() override;

  void setUserProfileTableViewController(
      std::shared_ptr<ORVOwnUserProfileTableViewController> own) {
    userProfileTableViewController_ = std::move(own);
  }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  void setFocus(std::int32_t focus) { focus_ = focus; }

 private:
  std::shared_ptr<ORVOwnUserProfileTableViewController> userProfileTableViewController_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::int32_t focus_ = kFocusNone;
};
