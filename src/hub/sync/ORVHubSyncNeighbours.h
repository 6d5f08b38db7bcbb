#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ORVHubResponse;

// The active user as far as the sync asks: its Hub id and name (for the
// analytics), and whether it is the device's own user registered on several
// devices (the sync interval).
struct ORVHubSyncUser {
  std::optional<std::int64_t> hubId;
  std::string name;
  bool mainUser = false;
  std::int64_t noOfDevices = 0;
};

// What the sync sequence asks of the modules around it: the data facade's
// active user and profile, notifications, follows, usage, abuse reports,
// notification settings, promotions, photos and the start-up work of the
// user-content caches and the legacy import. Each operation here does
// nothing (and succeeds) until its module installs an implementation; the
// Hub services install the modules' implementation over this one.
//
// Threads: called on the thread that runs the sync.
class ORVHubSyncNeighbours {
 public:
  virtual ~ORVHubSyncNeighbours() = default;

  // --- Start of the sync thread ------------------------------------------------------
  // The active map's database and the caches of user content, loaded before
  // the first check.
  virtual void loadUserContentCaches() {}
  // The one-time import of older saved places.
  virtual void legacyImport(bool /*background*/) {}
  virtual void setAnalyticsUserName(const std::string& /*name*/) {}

  // --- Data facade -------------------------------------------------------------------
  virtual ORVHubSyncUser activeUser() { return {}; }
  // Syncs the active user's profile; false only for a blocked or deleted
  // account.
  virtual bool updateActiveProfile() { return true; }
  // Acts on a reply's failure codes (a blocked or deleted account logs out).
  virtual void handleResponse(const ORVHubResponse& /*response*/) {}
  virtual void setActiveUserHubId(std::optional<std::int64_t> /*hubId*/) {}
  // A sync call starts and ends (around all it does): a blocked or deleted
  // account found in between logs out once.
  virtual void syncWillStart() {}
  virtual void syncDidEnd() {}
  // Merges what a forced log-out kept aside unsent for the active user into
  // the store; an incremental pass then pushes it.
  virtual void mergeKeptChanges() {}

  // --- Notifications and follows -------------------------------------------------------
  // Uploads the push device token with the supported content language.
  virtual void uploadDevice(const std::string& /*token*/) {}
  // The notifications since the server time stamp (seconds since 1970).
  virtual bool getNotification(std::int64_t /*since*/) { return true; }
  virtual bool getSingleNotification(std::int64_t /*notificationId*/) { return true; }
  virtual void recommendUsersOfMapFromHub() {}
  virtual void updateFollowStat() {}
  // Reloads the follows from the Hub into the local database (after a push
  // of new follows was refused with code 11).
  virtual bool getFollowingUserAndUpdateLocalDB() { return false; }
  // Uploads changed notification settings, or fetches them when unchanged.
  virtual void syncNotificationSettings() {}
  // Promotions of the day and of partners.
  virtual void fetchPromotions() {}
  // The read marks of notifications.
  virtual void pushReadMarks() {}

  // --- Usage and abuse reports ----------------------------------------------------------
  // Uploads the usage data (with the background data for a background
  // sync); the outcome of the upload.
  virtual bool appUsage(bool /*backgroundSync*/) { return true; }
  // Clears the uploaded usage data.
  virtual void setUsageUserToUnchanged() {}
  // Sends the stored abuse reports: nothing when there are none, otherwise
  // the request's success.
  virtual std::optional<bool> reportAbuse() { return std::nullopt; }
  virtual void setAbusesToUnchanged() {}

  // --- Photos (after a successful sync) ------------------------------------------------
  // Each answers true when there was nothing to send.
  virtual bool uploadImages() { return true; }
  virtual bool deleteImages() { return true; }
  virtual bool changedImages() { return true; }
  // Sends the stored photo abuse reports.
  virtual bool reportAbusePhotos() { return true; }
};
