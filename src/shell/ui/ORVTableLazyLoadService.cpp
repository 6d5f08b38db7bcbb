/*
 * Answers a row's picture request immediately with a stored picture or a default, and starts a
 * download beside it when one is needed and scrolling allows. Downloads come from one factory
 * shared by all services and are recorded by row in imageDownloadsInProgress_, which also stops a
 * second start for a recorded row. User pictures start in a task on the main run loop,
 * notification pictures start directly, and a memory warning cancels and forgets the recorded
 * ones.
 */
#include "shell/ui/ORVTableLazyLoadService.h"

#include "platform/base/InstalledService.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/TableView.h"

namespace {

// Built on first use, so a module may install its factory whatever the order in which static
// objects are initialised.
base::InstalledService<ORVLazyImageDownloadFactory>& factorySlot() {
  static base::InstalledService<ORVLazyImageDownloadFactory> factory;
  return factory;
}

}  // namespace

ui::Image ORVLazyLoadUser::defaultUserImage() {
  return ui::imageNamed("avatar_255.png");
}

void ORVTableLazyLoadService::setDownloadFactory(
    std::shared_ptr<ORVLazyImageDownloadFactory> factory) {
  factorySlot().install(std::move(factory));
}

std::shared_ptr<ORVLazyImageDownloadFactory> ORVTableLazyLoadService::downloadFactory() {
  return factorySlot().get();
}

ORVTableLazyLoadService::ORVTableLazyLoadService(
    std::weak_ptr<ui::TableView> tableView, std::weak_ptr<ORVLazyImageDownloadDelegate> delegate)
    : tableView_(std::move(tableView)), delegate_(std::move(delegate)) {
  // An empty weak pointer counts as expired, so initWithDelegate() leaves this false and user
  // pictures then start without a scrolling check.
  hasTable_ = !tableView_.expired();
}

std::shared_ptr<ORVTableLazyLoadService> ORVTableLazyLoadService::initService(
    std::weak_ptr<ui::TableView> tableView, std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  return std::make_shared<ORVTableLazyLoadService>(std::move(tableView), std::move(delegate));
}

std::shared_ptr<ORVTableLazyLoadService> ORVTableLazyLoadService::initServiceWithoutScrolling(
    std::weak_ptr<ui::TableView> tableView, std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  auto service = initService(std::move(tableView), std::move(delegate));
  service->doNotCheckScrolling_ = true;
  return service;
}

std::shared_ptr<ORVTableLazyLoadService> ORVTableLazyLoadService::initWithDelegate(
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate) {
  return initService({}, std::move(delegate));
}

// A table that has since been destroyed counts as at rest. After a flick, dragging is false but
// decelerating is still true, so the answer stays false until the rows stop.
bool ORVTableLazyLoadService::tableIsAtRest() const {
  const auto table = tableView_.lock();
  return !table || (!table->isDragging() && !table->isDecelerating());
}

ui::Image ORVTableLazyLoadService::userImageIndexPath(const std::shared_ptr<ORVLazyLoadUser>& user,
                                                      const ui::IndexPath& indexPath) {
  if (!user) return ORVLazyLoadUser::defaultUserImage();
  if (!user->needUserImageDownload()) return user->userImage();
  if (!hasTable_ || doNotCheckScrolling_ || tableIsAtRest()) {
    startIconDownloadForIndexPath(user, indexPath);
  }
  return ORVLazyLoadUser::defaultUserImage();
}

void ORVTableLazyLoadService::startIconDownloadForIndexPath(
    const std::shared_ptr<ORVLazyLoadUser>& user, const ui::IndexPath& indexPath) {
  if (imageDownloadsInProgress_.count(indexPath)) return;
  // The weak pointer lets the service go away before the task runs, which then does nothing. The
  // user record is kept alive by the task itself.
  std::weak_ptr<ORVTableLazyLoadService> weak = weak_from_this();
  // Created and recorded on a later pass of the main loop: two requests for
  // one row within the same pass may both start, the later one recorded.
  base::RunLoop::main().post([weak, user, indexPath] {
    auto service = weak.lock();
    const auto factory = factorySlot().get();
    if (!service || !factory) return;
    auto download = factory->makeUserImageDownload(user, indexPath, service->delegate_,
                                                   ORVLazyImageDownloadFactory::kSmallPicture);
    if (!download) return;
    // Recorded before start(), so that a download which reports back at once finds its entry to
    // remove; the local pointer keeps it alive meanwhile.
    service->imageDownloadsInProgress_[indexPath] = download;
    download->start();
  });
}

ui::Image ORVTableLazyLoadService::notificationImageIndexPath(
    const std::shared_ptr<ORVLazyLoadNotification>& notification, const ui::IndexPath& indexPath) {
  if (notification && notification->type() == ORVLazyLoadNotification::kPromotionType &&
      notification->pictureURL()) {
    if (notification->hasPicture()) return notification->image();
    // doNotCheckScrolling_ is not consulted here: even a service from
    // initServiceWithoutScrolling() waits for rest before fetching a notification's picture.
    if (tableIsAtRest()) startNotificationDownloadForIndexPath(notification, indexPath);
  }
  return ui::imageNamed("notification_list");
}

void ORVTableLazyLoadService::startNotificationDownloadForIndexPath(
    const std::shared_ptr<ORVLazyLoadNotification>& notification, const ui::IndexPath& indexPath) {
  const auto factory = factorySlot().get();
  if (!factory || imageDownloadsInProgress_.count(indexPath)) return;
  auto download = factory->makeNotificationImageDownload(notification, indexPath, delegate_);
  if (!download) return;
  imageDownloadsInProgress_[indexPath] = download;
  download->start();
}

void ORVTableLazyLoadService::didReceiveMemoryWarning() {
  // Moved out first: a cancelled download may call back into the service.
  Downloads cancelled = std::move(imageDownloadsInProgress_);
  // The standard leaves a moved-from map in an unspecified state, so it is emptied explicitly.
  imageDownloadsInProgress_.clear();
  for (auto& [indexPath, download] : cancelled) {
    if (download) download->cancelDownload();
  }
}
