#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounts/ORVLazyUserImageLoadViewController.h"
#include "hub/ORVHubUserRequestDelegate.h"

class ORVHubUser;
class ORVMapViewPresentationDelegate;

// A table of Hub users: the followers of a user, the users a user follows,
// or (list type 0, in the Add Friends screen) the users a name search found.
// Rows page through the Hub as the user scrolls; confirmed users carry a
// follow button. The creator sets the list type, the user and the
// presentation delegate before the view loads. Main thread.
class ORVUserListViewController : public ORVLazyUserImageLoadViewController,
                                  public ORVHubUserRequestDelegate {
 public:
  static constexpr const char* kNibName = "ORVUserListViewController";
  // What the list shows.
  static constexpr std::int32_t kSearchResults = 0;
  static constexpr std::int32_t kFollowing = 1;
  static constexpr std::int32_t kFollowers = 2;

  explicit ORVUserListViewController(std::string nibName = kNibName);
  ~ORVUserListViewController() override;

  void setUserListType(std::int32_t type) { userListType_ = type; }
  std::int32_t userListType() const { return userListType_; }
  void setCurrentUser(std::shared_ptr<ORVHubUser> user) { currentUser_ = std::move(user); }
  const std::shared_ptr<ORVHubUser>& currentUser() const { return currentUser_; }
  void setMapViewPresentationDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewPresentationDelegate_ = std::move(delegate);
  }
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate() const {
    return mapViewPresentationDelegate_.lock();
  }
  // The rows, in the order received.
  const std::vector<std::shared_ptr<ORVHubUser>>& users() const { return users_; }

 protected:
  std::vector<std::shared_ptr<ORVHubUser>>& mutableUsers() { return users_; }

 private:
  std::int32_t userListType_ = kSearchResults;
  std::shared_ptr<ORVHubUser> currentUser_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewPresentationDelegate_;
  std::vector<std::shared_ptr<ORVHubUser>> users_;
};
