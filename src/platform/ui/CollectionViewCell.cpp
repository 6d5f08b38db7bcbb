/*
 * Builds a cell from a content view and optional backgrounds, and turns its selected and
 * highlighted flags into one visible state. Each flag change goes through passHighlight, which
 * hands the views to a shared helper.
 */
#include "platform/ui/CollectionViewCell.h"

#include "platform/ui/Highlightable.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
  contentView_ = std::make_shared<View>(bounds());
  contentView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  addSubview(contentView_);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  // The old view leaves the tree before its pointer is replaced; index 0 keeps the new one behind
  // the content.
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  passHighlight();
}

void CollectionViewCell::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  passHighlight();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  passHighlight();
}

void CollectionViewCell::passHighlight() {
  // Either flag is enough, so a selected cell stays lit when a touch ends and highlighted goes
  // back to false.
  const bool on = selected_ || highlighted_;
  detail::showCellHighlight(*this, *contentView_, selectedBackgroundView_,
                            backgroundView_ != nullptr, on);
}

void CollectionViewCell::prepareForReuse() {
  // Uses the virtual setters, so a subclass that draws its own states is reset as well.
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  if (backgroundView_) backgroundView_->setFrame(bounds());
  // This view need not be in the cell at all times, so it is sized only while it is a direct
  // child.
  if (selectedBackgroundView_ && selectedBackgroundView_->superview() == this) {
    selectedBackgroundView_->setFrame(bounds());
  }
}

}  // namespace ui
