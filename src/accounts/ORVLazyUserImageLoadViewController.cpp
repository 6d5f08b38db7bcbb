// Users' pictures loaded lazily in lists.
#include "accounts/ORVLazyUserImageLoadViewController.h"

#include <utility>

#include "shell/ui/ORVUIActivityIndicatorView.h"

ORVLazyUserImageLoadViewController::ORVLazyUserImageLoadViewController(ui::TableViewStyle style,
                                                                       std::string nibName)
    : ORVUITableViewController(style, std::move(nibName)) {}

ORVLazyUserImageLoadViewController::~ORVLazyUserImageLoadViewController() = default;

void ORVLazyUserImageLoadViewController::viewDidLoad() {
  ORVUITableViewController::viewDidLoad();
  imageDownloadService_ =
      ORVTableLazyLoadService::initService(tableView(), self<ORVLazyImageDownloadDelegate>());
  setClearsSelectionOnViewWillAppear(true);
}

void ORVLazyUserImageLoadViewController::didReceiveMemoryWarning() {
  ORVUITableViewController::didReceiveMemoryWarning();
  if (imageDownloadService_) imageDownloadService_->didReceiveMemoryWarning();
}

void ORVLazyUserImageLoadViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView&,
                                                                                bool decelerate) {
  if (!decelerate) loadImagesForOnscreenRows();
}

void ORVLazyUserImageLoadViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
  loadImagesForOnscreenRows();
}
