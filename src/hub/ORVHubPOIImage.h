#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hub/ORVHubObject.h"
#include "platform/base/Mutex.h"
#include "shell/ui/ORVAsyncImageView.h"

class ORVGenericMapObject;
class ORVHubUser;
class ORVMapObject;

// The values of a place photo, as one row of table "poi_image" holds them.
struct ORVHubPOIImageValues {
  // Key of the photo and name of its files: a new UUID with "jpg" for an own
  // photo, the last path component of the large URL for a Hub photo.
  std::optional<std::string> fileName;
  std::optional<std::int64_t> uniqueID;
  std::optional<std::int64_t> orvaneID;
  std::optional<std::int64_t> localMapObjectID;
  // The place's Hub id: only from a row that joins it in (the upload list).
  std::optional<std::int64_t> hubMapObjectID;
  std::optional<std::int64_t> hubImageID;
  // Seconds since 1970: stored on this device, created on the Hub.
  std::optional<double> creationDate;
  std::optional<double> createdOn;
  std::optional<std::int64_t> numberOfLikes;
  std::optional<bool> likedByMyself;
  std::optional<std::int64_t> poiUserId;
  bool isTopImage = false;
  std::optional<std::string> previewURL;
  std::optional<std::string> largeURL;
};

// A photo of a place: one row of "poi_image" and its files in the photo
// folder "poiimage" of the storage directory ("preview", "large" and
// "original", each file named by the photo's file name).
//
// Threads: any thread; the values are read and set under the record's lock.
// persist, refresh and setValuesFromResultSet run inside the Hub database
// queue; the like setters and deleteImagePermanently enter it themselves.
class ORVHubPOIImage : public ORVHubObject, public ORVPOIImagePreview {
 public:
  // The kinds of copies: their folder numbers.
  static constexpr int kPreview = 0;
  static constexpr int kLarge = 1;
  static constexpr int kOriginal = 2;

  ORVHubPOIImage();
  // A new own photo of the place: its unique, catalogue and local ids, state
  // 1, author the active user. Writes nothing.
  static std::shared_ptr<ORVHubPOIImage> initWithMapObject(const ORVGenericMapObject& place);
  static std::shared_ptr<ORVHubPOIImage> initWithResultSet(const base::ResultSet& row);

  // The photo folder and its sub-folders.
  static std::string getRootImagePath();
  static std::string getPreviewImagePath();
  static std::string getLargeImagePath();
  static std::string getOriginalImagePath();
  // Whether a file name may name a photo file: letters, digits, ".", "_"
  // and "-", at most 128 characters, and not "." or "..". A Hub photo's
  // name comes from the server and must not lead out of its folder.
  static bool isSafeFileName(const std::string& name);
  // The path of the copy of that kind (any other number: the original);
  // nothing without a safe file name.
  std::optional<std::string> getImageFileName(int kind) const;

  // The large copy's bytes: the file, else fetched from the large URL and
  // kept when they decode as an image. Nothing without file name, or when
  // neither gives a picture. Blocks for the download; not on the main thread.
  std::optional<std::string> getLargeImageRaw() const;

  // The copies as pictures: the file of the kind, else (except
  // getLargeImageFromFileSystem) the bytes fetched from the preview URL
  // (preview) or the large URL (large and original) and kept. A reply that
  // is not 2xx, or bytes that do not decode (at most kMaxPixels), are not
  // kept; a kept file that no longer decodes is removed and fetched again.
  // A null image without a safe file name, or when nothing gives a picture.
  // Block for the download; not on the main thread.
  static constexpr long long kMaxPixels = 40LL * 1000 * 1000;
  ui::Image getPreviewImage() override;
  ui::Image getLargeImage() const;
  ui::Image getOriginalImage() const;
  ui::Image getLargeImageFromFileSystem() const;

  // The author, loaded on first use and kept: the active user for its own
  // photos, else the stored user of poiUserId (a record carrying the id
  // when there is no row); null without poiUserId. Enters the Hub queue on
  // first use.
  std::shared_ptr<ORVHubUser> user() const;
  // The place: the cached or stored place of localMapObjectID, loaded on
  // first use and kept; null without one.
  std::shared_ptr<ORVMapObject> mapObject() const;

  ORVHubPOIImageValues values() const;
  // Changes values under the lock; writes nothing.
  template <class Change>
  void change(Change&& change) {
    base::LockGuard lock(valuesMutex_);
    change(values_);
  }
  std::optional<std::string> fileName() const;
  std::optional<std::int64_t> hubImageID() const;

  // When the value changes and the record is not loading: writes the one
  // column by file name and asks the sync for a push. Enter the Hub queue.
  void setLikedByMyself(std::optional<bool> liked);
  void setNumberOfLikes(std::optional<std::int64_t> likes);

  // Removes the three files, the row and the photo's entry of the index.
  void deleteImagePermanently();

  // Inserts the row, or updates the one of the same file name.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Reloads by local id, else the first photo of the same unique id.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

  // "uniqueid:<id> orvaneid:<id> filename:<name>", for logs.
  std::string description() const;

 private:
  mutable base::Mutex valuesMutex_;
  ORVHubPOIImageValues values_ ORV_GUARDED_BY(valuesMutex_);
  mutable std::shared_ptr<ORVHubUser> user_ ORV_GUARDED_BY(valuesMutex_);
  mutable std::shared_ptr<ORVMapObject> mapObject_ ORV_GUARDED_BY(valuesMutex_);
};

// A stored abuse report of a photo: the photo's Hub id, one row of
// "ReportAbuseImage". Reporting a photo twice keeps one row.
class ORVHubImageReportAbuse : public ORVHubObject {
 public:
  std::optional<std::int64_t> imageHubID() const;
  void setImageHubID(std::optional<std::int64_t> id);

  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;

 private:
  mutable base::Mutex reportMutex_;
  std::optional<std::int64_t> imageHubID_ ORV_GUARDED_BY(reportMutex_);
};
