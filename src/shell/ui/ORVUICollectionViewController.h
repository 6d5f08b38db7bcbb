#pragma once

#include <memory>
#include <string>

#include "menu/ORVScreenAppearanceTracking.h"
#include "platform/ui/CollectionViewController.h"

// Base of the collection screens: a platform collection screen with
// screen-appearance tracking after its did-appear and did-disappear handling
// (see ORVUIViewController). Main thread only.
class ORVUICollectionViewController : public ui::CollectionViewController,
                                      public ORVScreenAppearanceTracking {
 public:
  explicit ORVUICollectionViewController(
      std::shared_ptr<ui::CollectionViewFlowLayout> layout = nullptr, std::string nibName = {});
  ~ORVUICollectionViewController() override;

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
};
