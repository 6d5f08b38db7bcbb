#include "shell/ui/ORVUICollectionViewController.h"

ORVUICollectionViewController::ORVUICollectionViewController(
    std::shared_ptr<ui::CollectionViewFlowLayout> layout, std::string nibName)
    : ui::CollectionViewController(std::move(layout), std::move(nibName)) {}

ORVUICollectionViewController::~ORVUICollectionViewController() = default;

void ORVUICollectionViewController::viewDidAppear(bool animated) {
  ui::CollectionViewController::viewDidAppear(animated);
  orv_trackViewDidAppearEvent();
}

void ORVUICollectionViewController::viewDidDisappear(bool animated) {
  ui::CollectionViewController::viewDidDisappear(animated);
  orv_trackViewDidDisAppearEvent();
}
