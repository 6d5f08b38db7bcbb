#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace ui
class ORVHorizontalScrollBarView;

// A column of the sort and filter bar: a title, an image, an image laid over
// it (the frame of the selected column) and a shadow image. The layout
// "ORVHorizontalScrollBarCell" makes one 52 x 66 points.
class ORVHorizontalScrollBarViewCell : public ui::TableViewCell {
 public:
  static constexpr double kWidth = 52;
  static constexpr double kHeight = 66;

  ORVHorizontalScrollBarViewCell();
  // The cell of the layout "ORVHorizontalScrollBarCell".
  static std::shared_ptr<ORVHorizontalScrollBarViewCell> loadFromNib();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::ImageView>& columnImageView() const { return imageView_; }
  const std::shared_ptr<ui::ImageView>& overlayImageView() const { return overlayImageView_; }
  const std::shared_ptr<ui::ImageView>& shadowImageView() const { return shadowImageView_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::ImageView> overlayImageView_;
  std::shared_ptr<ui::ImageView> shadowImageView_;
};

// Sections and views of the column view. Main thread.
class ORVHorizontalScrollBarViewDataSource {
 public:
  virtual ~ORVHorizontalScrollBarViewDataSource() = default;
  virtual std::int64_t numberOfSectionsInTableView(ORVHorizontalScrollBarView& view) = 0;
  virtual std::uint64_t horizontalScrollBarViewNumberOfColumnsInSection(
      ORVHorizontalScrollBarView& view, std::int64_t section) = 0;
  // The view of a column (column from 1).
  virtual std::shared_ptr<ui::View> horizontalScrollBarViewCellForColumnAtIndexPath(
      ORVHorizontalScrollBarView& view, const ui::IndexPath& indexPath) = 0;
  // A new tab view of the section, at every call.
  virtual std::shared_ptr<ui::View> horizontalScrollBarViewCellHeaderViewForSection(
      ORVHorizontalScrollBarView& view, std::int64_t section) = 0;
};

// Widths, taps and the moments at which section tabs reach the edges.
class ORVHorizontalScrollBarViewDelegate {
 public:
  virtual ~ORVHorizontalScrollBarViewDelegate() = default;
  virtual double horizontalScrollBarViewWidthForSectionHeaderAtSection(
      ORVHorizontalScrollBarView& view, std::int64_t section) = 0;
  virtual double horizontalScrollBarViewWidthForColumnAtIndexPath(
      ORVHorizontalScrollBarView& view, const ui::IndexPath& indexPath) = 0;
  virtual void horizontalScrollBarViewDidSelectViewAtIndexPathWithView(
      ORVHorizontalScrollBarView& view, const ui::IndexPath& indexPath,
      const std::shared_ptr<ui::View>& column) = 0;
  // Tab k (of the n non-empty sections, from 0) should stick to the right
  // (side 1) or left (side 2) edge; `position` is where its section meets
  // the tabs stuck before it.
  virtual void showSectionViewOverlayAtSectionOfTotalSectionsAtSideWithPosition(
      std::int64_t k, std::int64_t n, int side, double position) = 0;
  virtual void removeSectionViewAtSectionAtSideWithPosition(std::int64_t k, int side,
                                                            double position) = 0;
};

// A horizontally scrolling strip of sections, each a narrow tab followed by
// columns of their own widths, that makes only the views in sight: columns
// that leave it go to a reuse pool, a scroll step makes only the views that
// enter it. Every tab and column has an ordinal (each section one for its
// tab, also when it has no columns, and one per column); a shown column is
// tagged with its ordinal, a shown tab with its section's place among the
// non-empty sections, from 1. A column stored as selected is centred, and a
// default section opened one tab width from the left edge, by the next
// layout pass. Positions and widths are whole points. Main thread.
class ORVHorizontalScrollBarView : public ui::ScrollView {
 public:
  static constexpr std::int64_t kEmptyFirst = std::numeric_limits<std::int64_t>::max();
  static constexpr std::int64_t kEmptyLast = std::numeric_limits<std::int64_t>::min();

  explicit ORVHorizontalScrollBarView(const ui::Rect& frame);
  ~ORVHorizontalScrollBarView() override;

  void setDataSource(std::weak_ptr<ORVHorizontalScrollBarViewDataSource> source) {
    dataSource_ = std::move(source);
  }
  void setScrollBarViewDelegate(std::weak_ptr<ORVHorizontalScrollBarViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Every view goes (columns to the pool) and is made again by the next pass.
  void reloadData();
  // The tab copies are built again by the next pass.
  void resetScrollbar();
  // A pooled column, or null.
  std::shared_ptr<ORVHorizontalScrollBarViewCell> dequeueReusableColumnCell();
  void setSelectedCellWithSectionAndColumn(std::uint64_t section, std::uint64_t column);
  void setDefaultSection(std::uint64_t section);

  const std::vector<ui::IndexPath>& indexPathsArray() const { return indexPaths_; }
  const std::vector<std::shared_ptr<ui::View>>& sectionViewsArray() const { return sectionViews_; }
  std::int64_t firstVisibleView() const { return firstVisible_; }
  std::int64_t lastVisibleView() const { return lastVisible_; }
  std::size_t reusableColumnCellCount() const { return pool_.size(); }

  void setBounds(const ui::Rect& bounds) override;
  void layoutSubviews() override;

 private:
  void checkSectionsThresholds(double offset);
  void handleTap(ui::GestureRecognizer& recognizer);

  std::weak_ptr<ORVHorizontalScrollBarViewDataSource> dataSource_;
  std::weak_ptr<ORVHorizontalScrollBarViewDelegate> delegate_;
  std::vector<std::shared_ptr<ORVHorizontalScrollBarViewCell>> pool_;
  std::vector<ui::IndexPath> indexPaths_;
  std::vector<std::shared_ptr<ui::View>> sectionViews_;
  std::int64_t firstVisible_ = kEmptyFirst;
  std::int64_t lastVisible_ = kEmptyLast;
  std::int64_t screenWidth_ = 0;
  std::int64_t lastContentOffset_ = 0;
  int scrollDirection_ = 1;
  bool sectionsInitialized_ = false;
  std::int64_t offsetAfterReload_ = 0;
  std::uint64_t selectedSection_ = 0;
  std::uint64_t selectedColumn_ = 0;
  std::int64_t defaultSection_ = 0;
};
