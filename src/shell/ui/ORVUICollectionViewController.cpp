/*
 * Builds a collection screen by handing its flow layout and nib name on to the tracked base.
 */
#include "shell/ui/ORVUICollectionViewController.h"

ORVUICollectionViewController::ORVUICollectionViewController(
    std::shared_ptr<ui::CollectionViewFlowLayout> layout, std::string nibName)
    : ORVTrackedScreen<ui::CollectionViewController>(std::move(layout), std::move(nibName)) {}

ORVUICollectionViewController::~ORVUICollectionViewController() = default;
