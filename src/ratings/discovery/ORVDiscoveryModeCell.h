#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"

class ORVActivityIndicator;
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// A page of the discovery pager (reuse identifier "DiscoveryItemCell"): the
// place's large photo filling the page, the loading indicator while it is on
// its way, and the page's texts, pin button and category blocks, which the
// pager fills. Its layout (ORVDiscoveryModeLayouts) builds the views and
// connects the outlets; the container's overlay shows the current page's
// texts over the photos. Main thread.
class ORVDiscoveryModeCell : public ui::CollectionViewCell {
 public:
  using ui::CollectionViewCell::CollectionViewCell;
  ~ORVDiscoveryModeCell() override;

  // Outlets (the layout connects them).
  const std::shared_ptr<ui::ImageView>& image() const { return image_; }
  void setImage(std::shared_ptr<ui::ImageView> v) { image_ = std::move(v); }
  // The indicator shown until the photo comes; null when there is none.
  const std::shared_ptr<ORVActivityIndicator>& activityIndicatorImageView() const {
    return activityIndicatorImageView_;
  }
  void setActivityIndicatorImageView(std::shared_ptr<ORVActivityIndicator> v) {
    activityIndicatorImageView_ = std::move(v);
  }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<ui::Label> v) { titleLabel_ = std::move(v); }
  const std::shared_ptr<ui::Label>& abstractLabel() const { return abstractLabel_; }
  void setAbstractLabel(std::shared_ptr<ui::Label> v) { abstractLabel_ = std::move(v); }
  const std::shared_ptr<ui::Label>& recommendationLabel() const { return recommendationLabel_; }
  void setRecommendationLabel(std::shared_ptr<ui::Label> v) { recommendationLabel_ = std::move(v); }
  const std::shared_ptr<ui::Label>& positionLabel() const { return positionLabel_; }
  void setPositionLabel(std::shared_ptr<ui::Label> v) { positionLabel_ = std::move(v); }
  const std::shared_ptr<ui::Button>& pinButton() const { return pinButton_; }
  void setPinButton(std::shared_ptr<ui::Button> v) { pinButton_ = std::move(v); }
  const std::shared_ptr<ui::View>& categoryView() const { return categoryView_; }
  void setCategoryView(std::shared_ptr<ui::View> v) { categoryView_ = std::move(v); }
  const std::shared_ptr<ui::Label>& categoryLabel() const { return categoryLabel_; }
  void setCategoryLabel(std::shared_ptr<ui::Label> v) { categoryLabel_ = std::move(v); }
  const std::shared_ptr<ui::Label>& subCategoryLabel() const { return subCategoryLabel_; }
  void setSubCategoryLabel(std::shared_ptr<ui::Label> v) { subCategoryLabel_ = std::move(v); }
  const std::shared_ptr<ui::View>& secondaryCategoryView() const { return secondaryCategoryView_; }
  void setSecondaryCategoryView(std::shared_ptr<ui::View> v) {
    secondaryCategoryView_ = std::move(v);
  }
  const std::shared_ptr<ui::Label>& secondaryCategoryLabel() const {
    return secondaryCategoryLabel_;
  }
  void setSecondaryCategoryLabel(std::shared_ptr<ui::Label> v) {
    secondaryCategoryLabel_ = std::move(v);
  }
  const std::shared_ptr<ui::Label>& secondarySubCategoryLabel() const {
    return secondarySubCategoryLabel_;
  }
  void setSecondarySubCategoryLabel(std::shared_ptr<ui::Label> v) {
    secondarySubCategoryLabel_ = std::move(v);
  }

 private:
  std::shared_ptr<ui::ImageView> image_;
  std::shared_ptr<ORVActivityIndicator> activityIndicatorImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> abstractLabel_;
  std::shared_ptr<ui::Label> recommendationLabel_;
  std::shared_ptr<ui::Label> positionLabel_;
  std::shared_ptr<ui::Button> pinButton_;
  std::shared_ptr<ui::View> categoryView_;
  std::shared_ptr<ui::Label> categoryLabel_;
  std::shared_ptr<ui::Label> subCategoryLabel_;
  std::shared_ptr<ui::View> secondaryCategoryView_;
  std::shared_ptr<ui::Label> secondaryCategoryLabel_;
  std::shared_ptr<ui::Label> secondarySubCategoryLabel_;
};
