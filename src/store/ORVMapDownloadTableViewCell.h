#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Label;
class ProgressView;
}  // namespace ui

// A row of a map being downloaded (layout "ORVMapDownloadTableViewCell"):
// the map's and the country's names over a progress bar. It has no
// behaviour of its own. Main thread.
class ORVMapDownloadTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVMapDownloadTableViewCell";
  explicit ORVMapDownloadTableViewCell(const std::string& reuseIdentifier);

  const std::shared_ptr<ui::Label>& mapNameLabel() const { return mapNameLabel_; }
  void setMapNameLabel(std::shared_ptr<ui::Label> label) { mapNameLabel_ = std::move(label); }
  const std::shared_ptr<ui::Label>& countryNameLabel() const { return countryNameLabel_; }
  void setCountryNameLabel(std::shared_ptr<ui::Label> label) {
    countryNameLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::ProgressView>& mapDownloadProgressView() const {
    return mapDownloadProgressView_;
  }
  void setMapDownloadProgressView(std::shared_ptr<ui::ProgressView> view) {
    mapDownloadProgressView_ = std::move(view);
  }

 private:
  std::shared_ptr<ui::Label> mapNameLabel_;
  std::shared_ptr<ui::Label> countryNameLabel_;
  std::shared_ptr<ui::ProgressView> mapDownloadProgressView_;
};
