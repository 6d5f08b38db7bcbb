#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class ORVMap;
namespace ui {
class Button;
class Label;
}  // namespace ui

// The side menu's row of an outdated installed map (layout
// "ORVMapUpdateTableViewCell"): the map's name and place, and a button
// reading "OUTDATED" (a new download is needed: version below 30, or an
// index-searched map without its style sheet) or "UPDATE". The side menu
// gives the button its action. Main thread.
class ORVMapUpdateTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVMapUpdateTableViewCell";
  // Maps below this version need a new download rather than an update.
  static constexpr std::int64_t kFirstUpdatableVersion = 30;
  explicit ORVMapUpdateTableViewCell(const std::string& reuseIdentifier);

  const std::shared_ptr<ui::Label>& primaryLabel() const { return primaryLabel_; }
  void setPrimaryLabel(std::shared_ptr<ui::Label> label) { primaryLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& secondaryLabel() const { return secondaryLabel_; }
  void setSecondaryLabel(std::shared_ptr<ui::Label> label) { secondaryLabel_ = std::move(label); }
  const std::shared_ptr<ui::Button>& updateButton() const { return updateButton_; }
  void setUpdateButton(std::shared_ptr<ui::Button> button) { updateButton_ = std::move(button); }

  // Fills the row for `map`.
  void bind(ORVMap& map);
  // "state, country", or the country alone.
  static std::string detailTextForMap(const ORVMap& map);

 private:
  std::shared_ptr<ui::Label> primaryLabel_;
  std::shared_ptr<ui::Label> secondaryLabel_;
  std::shared_ptr<ui::Button> updateButton_;
};
