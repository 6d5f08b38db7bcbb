#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/screens/ORVUserListViewController.h"

namespace ui {
class Label;
}

// The friends a source found (contacts, Facebook or Twitter), as rows of a
// user list showing the Facebook or Twitter name. Every appearance asks the
// Hub again; the first one shows a "Searching..." overlay for at most 3 s.
// The list asks for no further pages. Main thread.
class ORVHubFriendListTableViewController : public ORVUserListViewController,
                                            public ORVHubFFUserRequestDelegate {
 public:
  static constexpr const char* kNibName = "ORVHubFriendListTableViewController";
  static constexpr std::int32_t kContacts = 0;
  static constexpr std::int32_t kFacebook = 1;
  static constexpr std::int32_t kTwitter = 2;
  // How long the overlay stays at most.
  static constexpr double kOverlayTimeout = 3.0;

  explicit ORVHubFriendListTableViewController(std::string nibName = kNibName);
  ~ORVHubFriendListTableViewController() override;

  std::int32_t friendFinderType() const { return friendFinderType_; }
  void setFriendFinderType(std::int32_t type) { friendFinderType_ = type; }
  const std::vector<std::string>& contactEmailsArray() const { return contactEmailsArray_; }
  void setContactEmailsArray(std::vector<std::string> emails) {
    contactEmailsArray_ = std::move(emails);
  }
  const std::optional<std::string>& fbUserToken() const { return fbUserToken_; }
  void setFbUserToken(std::optional<std::string> token) { fbUserToken_ = std::move(token); }
  const std::optional<std::string>& twitterScreenName() const { return twitterScreenName_; }
  void setTwitterScreenName(std::optional<std::string> name) {
    twitterScreenName_ = std::move(name);
  }
  // The "No Results" label, once an answer without users came.
  const std::shared_ptr<ui::Label>& noResultsLabel() const { return noResultsLabel_; }

  std::int32_t detailTextType() const override { return 2; }
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void startHubFriendSearch();
  void showActivityView();
  void removeActivityView();
  void userFFRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override;

 private:
  // The key of this list's pending overlay removal.
  std::string removeActivityKey() const;

  std::int32_t friendFinderType_ = kContacts;
  std::vector<std::string> contactEmailsArray_;
  std::optional<std::string> fbUserToken_;
  std::optional<std::string> twitterScreenName_;
  std::shared_ptr<ui::Label> noResultsLabel_;
  // Once removed, the overlay is not shown again.
  bool overlayShown_ = false;
};
