/*
 * Passes the application's events on to one controller and keeps almost no logic of its own.
 * Launch and URL opening also hand over this delegate's window and navigation controller. Launch
 * does one thing more: it starts the catalogue search thread once the controller's own launch has
 * returned.
 */
#include "app/GenericAppDelegate.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "app/ORVCommonAppDelegate.h"
#include "catalogue/lists/ORVMapsList.h"
#include "platform/base/Files.h"
#include "shell/ORVAppConfigurationFactory.h"
#include "shell/ORVDocumentStorage.h"

// A null argument is replaced by the shared instance, since the methods here use controller_
// without a null test. The conditional tests the argument before moving from it.
GenericAppDelegate::GenericAppDelegate(std::shared_ptr<ORVCommonAppDelegate> controller)
    : controller_(controller ? std::move(controller) : ORVCommonAppDelegate::sharedInstance()) {}

GenericAppDelegate::~GenericAppDelegate() = default;

bool GenericAppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& app,
                                                                  const nlohmann::json& options) {
  // One name serves both steps: the launch gets it bare and the search thread gets it joined to
  // the storage path, so the two cannot drift apart.
  const std::string catalogue = ORVAppConfigurationFactory::mapListDownloadFile();
  const bool result =
      controller_
          ->applicationDidFinishLaunchingWithOptionsSqlFileSqlFileDownloadAppWindowRootNavController(
              app, options, ORVMapsList::kFileName, catalogue, window_, navController_);
  // Runs whatever the launch returned; a false result is still passed back afterwards.
  controller_->startCatalogueSearchThread(
      base::files::join(ORVDocumentStorage::storagePath(), catalogue));
  return result;
}

void GenericAppDelegate::applicationDidBecomeActive(ui::Application& app) {
  controller_->applicationDidBecomeActive(app);
}

void GenericAppDelegate::applicationWillResignActive(ui::Application& app) {
  controller_->applicationWillResignActive(app);
}

void GenericAppDelegate::applicationDidEnterBackground(ui::Application& app) {
  controller_->applicationDidEnterBackground(app);
}

void GenericAppDelegate::applicationWillEnterForeground(ui::Application& app) {
  controller_->applicationWillEnterForeground(app);
}

bool GenericAppDelegate::applicationOpenURLSourceApplicationAnnotation(
    ui::Application& app, const std::string& url, const std::string& sourceApplication,
    const nlohmann::json& annotation) {
  return controller_->applicationOpenURLSourceApplicationAnnotationAppWindowRootNavController(
      app, url, sourceApplication, annotation, window_, navController_);
}

void GenericAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    ui::Application& app, const std::string& deviceToken) {
  controller_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(app, deviceToken);
}

void GenericAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(
    ui::Application& app, const std::string& error) {
  controller_->applicationDidFailToRegisterForRemoteNotificationsWithError(app, error);
}

void GenericAppDelegate::applicationDidReceiveRemoteNotification(ui::Application& app,
                                                                 const nlohmann::json& userInfo) {
  controller_->applicationDidReceiveRemoteNotification(app, userInfo);
}

void GenericAppDelegate::applicationDidReceiveLocalNotification(
    ui::Application& app, const ui::LocalNotification& notification) {
  controller_->applicationDidReceiveLocalNotification(app, notification);
}

// The completion is moved on and not called here, so reporting the fetch result is left to the
// controller.
void GenericAppDelegate::applicationPerformFetchWithCompletionHandler(
    ui::Application& app, std::function<void(ui::BackgroundFetchResult)> completion) {
  controller_->applicationPerformFetchWithCompletionHandler(app, std::move(completion));
}

// The launch method above does not call this; the derived delegates do, after the step that sets
// the root and before the one that shows the window.
void GenericAppDelegate::checkLaunchOptionForRemoteNotification(
    ui::Application& app, const nlohmann::json& launchOptions) {
  controller_->checkLaunchOptionForRemoteNotification(app, launchOptions);
}
