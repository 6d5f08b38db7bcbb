#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Types.h"
#include "shell/ui/ORVTableLazyLoadService.h"

namespace orvtest {

// Row pictures that download nothing: records the row and picture size of
// each Hub user's picture asked for; a notification's picture is none.
class RecordingPictureDownloads final : public ORVLazyImageDownloadFactory {
 public:
  // A download that never ends, for its row.
  class Download final : public ORVLazyImageDownload {
   public:
    explicit Download(ui::IndexPath row) : row_(row) {}
    ui::IndexPath indexPathInTableView() const override { return row_; }
    void start() override {}
    void cancelDownload() override {}

   private:
    ui::IndexPath row_;
  };

  std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser>, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate>, int pictureSize) override {
    rows.push_back(indexPath);
    sizes.push_back(pictureSize);
    return std::make_shared<Download>(indexPath);
  }
  std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification>, const ui::IndexPath&,
      std::weak_ptr<ORVLazyImageDownloadDelegate>) override {
    return nullptr;
  }

  // The row numbers asked for, in order.
  std::vector<int> rowNumbers() const {
    std::vector<int> numbers;
    for (const ui::IndexPath& row : rows) numbers.push_back(row.row);
    return numbers;
  }
  void clear() {
    rows.clear();
    sizes.clear();
  }

  // The rows asked for, in order, and the picture size of each.
  std::vector<ui::IndexPath> rows;
  std::vector<int> sizes;
};

}  // namespace orvtest
