#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A screen whose view is a collection view with a flow layout, with itself
// as data source and delegate. Main thread only.
class CollectionViewController : public ViewController,
                                 public CollectionViewDataSource,
                                 public CollectionViewDelegate {
 public:
  explicit CollectionViewController(std::shared_ptr<CollectionViewFlowLayout> layout = nullptr,
                                    std::string nibName = {});
  ~CollectionViewController() override;

  std::shared_ptr<CollectionView> collectionView();
  void setCollectionView(std::shared_ptr<CollectionView> view);
  CollectionViewFlowLayout& collectionViewLayout();

  void loadView() override;
  void viewWillAppear(bool animated) override;

  int collectionViewNumberOfItemsInSection(CollectionView& collectionView, int section) override;
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& collectionView, const IndexPath& indexPath) override;

 private:
  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::shared_ptr<CollectionView> collectionView_;
  bool loadedOnce_ = false;
};

}  // namespace ui
