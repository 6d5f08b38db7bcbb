#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

class ORVGenericMapObject;

// The place screen's header row: the place's name, its category and its
// location, stacked; the row's height follows the texts (fittingHeight).
// Loaded from the layout "MapEntryTableViewCell". Main thread.
class MapEntryTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "MapEntryTableViewCell";

  explicit MapEntryTableViewCell(std::string reuseIdentifier = "c10");

  const std::shared_ptr<ui::Label>& poiNameLabel() const { return poiNameLabel_; }
  void setPoiNameLabel(std::shared_ptr<ui::Label> label) { poiNameLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& poiTypeLabel() const { return poiTypeLabel_; }
  void setPoiTypeLabel(std::shared_ptr<ui::Label> label) { poiTypeLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& poiLocationLabel() const { return poiLocationLabel_; }
  void setPoiLocationLabel(std::shared_ptr<ui::Label> label) {
    poiLocationLabel_ = std::move(label);
  }

  // Name, category and location text of the place.
  void bind(const ORVGenericMapObject& place);
  // The content's height at `width` in its compressed layout: the margins
  // and the lines the three texts take.
  double fittingHeight(double width) const;

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> poiNameLabel_;
  std::shared_ptr<ui::Label> poiTypeLabel_;
  std::shared_ptr<ui::Label> poiLocationLabel_;
};
