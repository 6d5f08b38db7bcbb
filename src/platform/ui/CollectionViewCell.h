#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// One item of a collection view: a content view with background views and
// the selected and highlighted states (passed on to the highlightable views
// inside the content view). Main thread only.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(const Rect& frame = Rect(0, 0, 50, 50));
  ~CollectionViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
  std::shared_ptr<View> contentView() const { return contentView_; }
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Called when the cell comes out of the reuse queue.
  virtual void prepareForReuse();
  void layoutSubviews() override;

 private:
  void passHighlight();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
