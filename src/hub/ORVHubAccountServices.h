#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/ORVHubResponse.h"

class ORVHubUser;

// A Hub answer that carries one user (the self user's profile).
struct ORVHubUserResponse {
  ORVHubResponse response;
  std::shared_ptr<ORVHubUser> user;
};

// A Hub answer that carries users (the friend finder's).
struct ORVHubUsersResponse {
  ORVHubResponse response;
  std::vector<std::shared_ptr<ORVHubUser>> users;
};

// What the data facade asks of the modules around it that are built apart
// from the Hub store: the account's profile, picture and deletion requests
// and the social log-out, the friend finder, the push token and notification
// settings, the sync thread's interval, the personal lists, the badge, the
// application's active state and the location events of the statistics.
// The application installs the real ones; until then each call does the least
// (a request fails without an error code, nothing else happens), and tests
// install recording fakes. Calls come from the facade's threads (the caller's
// or its worker), never from the Hub database queue.
class ORVHubAccountServices {
 public:
  virtual ~ORVHubAccountServices() = default;

  // The installed services, or the least ones. Any thread.
  static std::shared_ptr<ORVHubAccountServices> shared();
  static void install(std::shared_ptr<ORVHubAccountServices> services);

  // The self user's profile from the Hub.
  virtual ORVHubUserResponse getUserProfile();
  // Sends the user's profile.
  virtual ORVHubResponse updateProfile(ORVHubUser& user);
  // Uploads the user's custom picture.
  virtual ORVHubResponse updateUserPicture(ORVHubUser& user);
  // Downloads the user's picture of that size (1 the large one) into the user.
  virtual ORVHubResponse getUserPicture(ORVHubUser& user, int pictureSize);
  // Deletes the account of that Hub id on the Hub.
  virtual ORVHubResponse deleteUser(std::int64_t hubId);
  // Logs the user out of the social network.
  virtual void facebookLogout();

  // The friend finder: accounts of the e-mail addresses (joined with ","),
  // of the social network's friends (its access token) and of the microblog
  // followings (a screen name).
  virtual ORVHubUsersResponse findFriendsForEmail(const std::vector<std::string>& emails);
  virtual ORVHubUsersResponse findFriendsForFB(const std::string& accessToken);
  virtual ORVHubUsersResponse findFriendsForTwitter(const std::string& screenName);

  // Applies the change set of a reply (its users and ratings) as temporary
  // records that stay out of the user-content index (the sync engine).
  virtual void applyTemporaryChangeSet(const ORVHubResponse& response);

  // Asks the Hub to stop sending pushes to this device's token.
  virtual ORVHubResponse removeDevice(const std::string& token);
  // Sets the notification settings to their defaults.
  virtual void initEmptyNotificationSettings();

  // Sets the sync thread's interval from the user (90 s for a main user on
  // two or more devices, else 18000 s).
  virtual void setSyncInterval(const ORVHubUser& user);

  // Whether the user has at least one personal list.
  virtual bool hasPersonalLists();
  // Drops the list service's cached lists and its last used list.
  virtual void resetLists();

  // Sets the application icon's badge number. Main thread.
  virtual void setBadgeNumber(std::int64_t number);
  // The application icon's badge number; 0 without an application.
  virtual std::int64_t badgeNumber();

  // Whether the application is in the active state; false without an
  // application. Main thread.
  virtual bool applicationIsActive();
  // Records a location event for the usage statistics (at most one every
  // half hour, only with a known position). Any thread.
  virtual void recordLocationEvent();

 protected:
  // A failed answer without an error code, for a call nobody installed.
  static ORVHubResponse notAvailable(const char* what);
};

// Shows the one-button alert of a blocked or deleted account. The
// application wires it to its alert utility; tests record it. Main thread.
class ORVHubAlertPresenter {
 public:
  virtual ~ORVHubAlertPresenter() = default;

  static std::shared_ptr<ORVHubAlertPresenter> shared();
  static void install(std::shared_ptr<ORVHubAlertPresenter> presenter);

  // Without an installed presenter the alert is logged.
  virtual void showAlert(const std::string& title, const std::string& message,
                         const std::string& button);
};
