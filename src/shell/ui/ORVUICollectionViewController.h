#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewController.h"
#include "shell/ui/ORVTrackedScreen.h"

// Base of the collection screens: a platform collection screen with
// screen-appearance tracking (see ORVTrackedScreen). Main thread only.
class ORVUICollectionViewController : public ORVTrackedScreen<ui::CollectionViewController> {
 public:
  explicit ORVUICollectionViewController(
      std::shared_ptr<ui::CollectionViewFlowLayout> layout = nullptr, std::string nibName = {});
  ~ORVUICollectionViewController() override;
};
