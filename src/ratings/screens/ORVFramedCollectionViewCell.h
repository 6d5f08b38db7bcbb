#pragma once

#include <memory>
#include <utility>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
}

// A cell of the album and photo grids that shows a frame
// ("photoCellSelectionStretchable") while it is chosen. Its layouts call
// awakeFromNib() once the outlets are set. Main thread.
class ORVFramedCollectionViewCell : public ui::CollectionViewCell {
 public:
  // The selection frame's image and its caps, which keep their size.
  static constexpr const char* kSelectionImageName = "photoCellSelectionStretchable";
  static constexpr double kSelectionCap = 3;

  explicit ORVFramedCollectionViewCell(const ui::Rect& frame);
  ~ORVFramedCollectionViewCell() override;

  const std::shared_ptr<ui::ImageView>& borderImageView() const { return borderImageView_; }
  void setBorderImageView(std::shared_ptr<ui::ImageView> view) {
    borderImageView_ = std::move(view);
  }

  // A plain selected background, and the stretchable frame in the border view.
  virtual void awakeFromNib();
  // Shows or hides the frame.
  void addCellSelection();
  void removeCellSelection();
  // Unselected, frame hidden.
  void prepareForReuse() override;

 private:
  std::shared_ptr<ui::ImageView> borderImageView_;
};
