/*
 * Supplies the default behaviour behind two replaceable, process-wide objects, one for Hub account
 * work and one for alerts. Callers go through shared(), which returns the installed object or else
 * an instance of the base class. In that base class, requests that return a response fail through
 * notAvailable, while the remaining calls at most write a log line or return false or 0. A real
 * implementation overrides the virtual methods and is put in place with install().
 */
#include "hub/ORVHubAccountServices.h"

#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"

namespace {

constexpr const char* kAccountServicesLog = "hub";

// The holder is a function-local static, so it is built on first use, under the language's
// thread-safe initialisation, and does not depend on the order in which files initialise their
// globals.
base::InstalledService<ORVHubAccountServices>& installedServices() {
  static base::InstalledService<ORVHubAccountServices> services;
  return services;
}

base::InstalledService<ORVHubAlertPresenter>& installedPresenter() {
  static base::InstalledService<ORVHubAlertPresenter> presenter;
  return presenter;
}

}  // namespace

std::shared_ptr<ORVHubAccountServices> ORVHubAccountServices::shared() {
  return installedServices().getOrInstall([] { return std::make_shared<ORVHubAccountServices>(); });
}

// Code that already holds a pointer from shared() keeps the earlier object alive and goes on using
// it; later calls to shared() are the ones that see the new one.
void ORVHubAccountServices::install(std::shared_ptr<ORVHubAccountServices> services) {
  installedServices().install(std::move(services));
}

// The argument is a phrase that starts the message: "the profile request" becomes "the profile
// request is not available".
ORVHubResponse ORVHubAccountServices::notAvailable(const char* what) {
  base::logInfo(kAccountServicesLog) << what << ": not available in this build";
  ORVHubResponse response;
  response.setMsg(std::string(what) + " is not available");
  return response;
}

ORVHubUserResponse ORVHubAccountServices::getUserProfile() {
  // The user is null beside the failed response, so callers must test it before use.
  return {notAvailable("the profile request"), nullptr};
}

ORVHubResponse ORVHubAccountServices::updateProfile(ORVHubUser&) {
  return notAvailable("the profile upload");
}

ORVHubResponse ORVHubAccountServices::updateUserPicture(ORVHubUser&) {
  return notAvailable("the picture upload");
}

ORVHubResponse ORVHubAccountServices::getUserPicture(ORVHubUser&, int) {
  return notAvailable("the picture download");
}

ORVHubResponse ORVHubAccountServices::deleteUser(std::int64_t) {
  return notAvailable("the account deletion");
}

void ORVHubAccountServices::facebookLogout() {}

ORVHubUsersResponse ORVHubAccountServices::findFriendsForEmail(const std::vector<std::string>&) {
  // An empty list also fits a search without matches; only the response tells the two apart.
  return {notAvailable("the friend finder"), {}};
}

ORVHubUsersResponse ORVHubAccountServices::findFriendsForFB(const std::string&) {
  return {notAvailable("the friend finder"), {}};
}

ORVHubUsersResponse ORVHubAccountServices::findFriendsForTwitter(const std::string&) {
  return {notAvailable("the friend finder"), {}};
}

void ORVHubAccountServices::applyTemporaryChangeSet(const ORVHubResponse&) {
  base::logInfo(kAccountServicesLog) << "a change set of ratings is not applied in this build";
}

ORVHubResponse ORVHubAccountServices::removeDevice(const std::string&) {
  return notAvailable("the device removal");
}

void ORVHubAccountServices::initEmptyNotificationSettings() {}

void ORVHubAccountServices::setSyncInterval(const ORVHubUser&) {}

bool ORVHubAccountServices::hasPersonalLists() {
  return false;
}

void ORVHubAccountServices::resetLists() {}

void ORVHubAccountServices::setBadgeNumber(std::int64_t) {}

// Stays 0 whatever was passed to setBadgeNumber, which stores nothing here.
std::int64_t ORVHubAccountServices::badgeNumber() {
  return 0;
}

bool ORVHubAccountServices::applicationIsActive() {
  return false;
}

void ORVHubAccountServices::recordLocationEvent() {}

std::shared_ptr<ORVHubAlertPresenter> ORVHubAlertPresenter::shared() {
  return installedPresenter().getOrInstall([] { return std::make_shared<ORVHubAlertPresenter>(); });
}

void ORVHubAlertPresenter::install(std::shared_ptr<ORVHubAlertPresenter> presenter) {
  installedPresenter().install(std::move(presenter));
}

// The button text is left out of the log line, as there is no button to press.
void ORVHubAlertPresenter::showAlert(const std::string& title, const std::string& message,
                                     const std::string&) {
  base::logWarning(kAccountServicesLog) << title << ": " << message;
}
