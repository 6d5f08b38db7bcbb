/*
 * Keeps place photos as rows of "poi_image" plus up to three image files per photo, and stores
 * abuse reports about photos. Picture requests go through photoImage or getLargeImageRaw to
 * loadPhotoCopy, which prefers the kept file and otherwise downloads, checks and keeps the bytes.
 * The file name ties everything together: it selects the paths, the row to update or delete, and
 * the index entry. A record's values sit behind its own lock, which is released before database,
 * network or cache work. While a record is filled from a row its persisted flag is up, and the
 * like setters then change memory only.
 */
#include "hub/ORVHubPOIImage.h"

#include <algorithm>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVDocumentStorage.h"

namespace {

constexpr const char* kPOIImageLog = "hub.photos";
constexpr std::size_t kMaxFileNameLength = 128;
// A downloaded copy larger than this is not kept.
constexpr std::uint64_t kMaxDownloadBytes = 32u * 1024u * 1024u;

// The bytes of a photo copy and the picture they decode to.
struct PhotoCopy {
  // Still encoded, exactly as read from the file or received; getLargeImageRaw hands these out,
  // while photoImage takes the decoded picture.
  std::string bytes;
  // Not null in a copy that loadPhotoCopy returns: both of its successful exits test this first.
  gfx::Image image;
};

// A null image is the one failure signal here, for empty input as well as for bytes that give no
// picture, so callers test only isNull().
gfx::Image decodePhoto(std::string_view bytes) {
  if (bytes.empty()) return {};
  return gfx::decodeImageWithinPixelLimit(bytes, ORVHubPOIImage::kMaxPixels);
}

// The copy at `path`: the file when it decodes; else, with a URL, the bytes
// behind it, kept at `path` when the reply is 2xx and they decode. A file
// that does not decode (an error page, a cut write) is removed, so that it
// is fetched again rather than shown broken for good.
std::optional<PhotoCopy> loadPhotoCopy(const std::string& path, const std::string& folder,
                                       const std::optional<std::string>& url,
                                       const std::string& description) {
  if (base::files::exists(path)) {
    if (auto bytes = base::files::readFile(path)) {
      if (auto image = decodePhoto(*bytes); !image.isNull()) {
        return PhotoCopy{std::move(*bytes), std::move(image)};
      }
    }
    base::logWarning(kPOIImageLog)
        << "a kept copy of " << description << " does not decode and is removed";
    base::files::removeAll(path);
  }
  // getLargeImageFromFileSystem passes no URL and ends here at the latest, so it never reaches the
  // network.
  if (!url || url->empty()) return std::nullopt;
  net::HttpRequest request = ORVHubObjectController::createGetRequest(*url);
  request.maxBodyBytes = kMaxDownloadBytes;
  net::HttpResponse reply = ORVHubObjectController::httpClient()->send(request);
  // An error page or damaged bytes are not kept as the photo.
  gfx::Image image = reply.ok() ? decodePhoto(reply.body) : gfx::Image();
  // Covers two cases: a reply that is not ok, and an ok reply whose body does not decode. The
  // status in the log tells them apart, so a 200 there means the bytes were at fault.
  if (image.isNull()) {
    base::logWarning(kPOIImageLog)
        << "a copy of " << description << " could not be downloaded (HTTP " << reply.status << ")";
    return std::nullopt;
  }
  // The folder is created only once there is something to put in it, so callers need not prepare
  // it.
  base::files::createDirectories(folder, base::files::kOwnerOnlyDirectoryMode);
  // The write is atomic so that another thread asking for the same photo does not find half a
  // file, fail to decode it and remove it. A failed write is only logged: the caller still gets
  // the picture, and the next request downloads it again.
  if (!base::files::writeFileAtomically(path, reply.body, base::files::kOwnerOnlyFileMode)) {
    base::logWarning(kPOIImageLog) << "could not keep a copy of " << description;
  }
  return PhotoCopy{std::move(reply.body), std::move(image)};
}

// Shared by getImageFileName, which builds the path, and photoImage, which names the folder to
// create, so that both mean the same place.
std::string folderOfKind(int kind) {
  return kind == ORVHubPOIImage::kPreview ? ORVHubPOIImage::getPreviewImagePath()
         : kind == ORVHubPOIImage::kLarge ? ORVHubPOIImage::getLargeImagePath()
                                          : ORVHubPOIImage::getOriginalImagePath();
}

// The picture of the copy of that kind, fetched from `url` when missing.
ui::Image photoImage(const ORVHubPOIImage& photo, int kind, const std::optional<std::string>& url) {
  // Without a usable file name there is nowhere to keep a copy, so nothing is downloaded either,
  // even when a URL is known.
  const auto path = photo.getImageFileName(kind);
  if (!path) return {};
  auto copy = loadPhotoCopy(*path, folderOfKind(kind), url, photo.description());
  return copy ? std::move(copy->image) : ui::Image();
}

}  // namespace

ORVHubPOIImage::ORVHubPOIImage() = default;

// The file name stays unset here. Until a caller sets one through change(), getImageFileName
// returns nothing and the picture getters give null images.
std::shared_ptr<ORVHubPOIImage> ORVHubPOIImage::initWithMapObject(
    const ORVGenericMapObject& place) {
  auto image = std::make_shared<ORVHubPOIImage>();
  // While the flag is up, the like setters return before their database write; it is lowered below
  // once the record is filled.
  image->setPersisted(true);
  std::optional<std::int64_t> author;
  // Read before change() takes the record's lock, so the controller is not called while it is
  // held. Without an active user the photo has no author.
  if (const auto user = ORVHubObjectController::sharedInstance()->activeUser()) author = user->id();
  image->change([&](ORVHubPOIImageValues& values) {
    values.uniqueID = place.uniqueId();
    values.orvaneID = place.orvaneId();
    values.localMapObjectID = place.localMapObjectId();
    values.poiUserId = author;
  });
  image->setCurrentState(kStateNew);
  image->setPersisted(false);
  return image;
}

std::shared_ptr<ORVHubPOIImage> ORVHubPOIImage::initWithResultSet(const base::ResultSet& row) {
  auto image = std::make_shared<ORVHubPOIImage>();
  image->setValuesFromResultSet(row);
  return image;
}

std::string ORVHubPOIImage::getRootImagePath() {
  return base::files::join(ORVDocumentStorage::storagePath(), "poiimage");
}

std::string ORVHubPOIImage::getPreviewImagePath() {
  return base::files::join(getRootImagePath(), "preview");
}

std::string ORVHubPOIImage::getLargeImagePath() {
  return base::files::join(getRootImagePath(), "large");
}

std::string ORVHubPOIImage::getOriginalImagePath() {
  return base::files::join(getRootImagePath(), "original");
}

bool ORVHubPOIImage::isSafeFileName(const std::string& name) {
  // "." and ".." would pass the character test below but name directories, which
  // deleteImagePermanently would then hand to removeAll.
  if (name.empty() || name.size() > kMaxFileNameLength || name == "." || name == "..") {
    return false;
  }
  // "a-1.jpg" passes, "../a.jpg" fails at the slash. The ranges are spelled out so that the result
  // does not depend on the locale, and the bytes of non-ASCII letters are refused.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

// The picture getters, getLargeImageRaw and deleteImagePermanently all take their paths from here,
// which makes this the one place where the name check guards reading, writing and removal.
std::optional<std::string> ORVHubPOIImage::getImageFileName(int kind) const {
  const auto name = fileName();
  if (!name || !isSafeFileName(*name)) return std::nullopt;
  return base::files::join(folderOfKind(kind), *name);
}

std::optional<std::string> ORVHubPOIImage::getLargeImageRaw() const {
  const auto path = getImageFileName(kLarge);
  if (!path) return std::nullopt;
  // A photo taken here has no address on the Hub: its kept large copy is
  // the only one and goes out as it is, never removed for not decoding.
  const auto url = values().largeURL;
  // The bytes are returned without a decoding test; the result is empty only when the file cannot
  // be read.
  if (!url || url->empty()) return base::files::readFile(*path);
  auto copy = loadPhotoCopy(*path, getLargeImagePath(), url, description());
  if (!copy) return std::nullopt;
  return std::move(copy->bytes);
}

ui::Image ORVHubPOIImage::getPreviewImage() {
  return photoImage(*this, kPreview, values().previewURL);
}

ui::Image ORVHubPOIImage::getLargeImage() const {
  return photoImage(*this, kLarge, values().largeURL);
}

// The values hold no separate address for the original, so it is fetched from the large URL. It is
// kept in its own folder, so a kept large copy does not spare this download.
ui::Image ORVHubPOIImage::getOriginalImage() const {
  return photoImage(*this, kOriginal, values().largeURL);
}

ui::Image ORVHubPOIImage::getLargeImageFromFileSystem() const {
  return photoImage(*this, kLarge, std::nullopt);
}

// Loads in three steps: read the author id under the lock, load without it, then store under the
// lock again. Loading may wait for the Hub queue, where setValuesFromResultSet takes this same
// lock; holding it meanwhile could leave both sides waiting for each other.
std::shared_ptr<ORVHubUser> ORVHubPOIImage::user() const {
  std::int64_t author = 0;
  {
    base::LockGuard lock(valuesMutex_);
    // One exit for two cases: the user is already loaded, or there is no author and user_ is still
    // null.
    if (user_ || !values_.poiUserId) return user_;
    author = *values_.poiUserId;
  }
  // The active user's own record, so that its photos know their main user;
  // any other author is read from its row (a record carrying the id when
  // there is none).
  std::shared_ptr<ORVHubUser> found;
  if (auto active = ORVHubObjectController::sharedInstance()->activeUser();
      active && active->id() == author) {
    found = std::move(active);
  } else {
    found = ORVHubUser::initWithLocalID(author);
  }
  base::LockGuard lock(valuesMutex_);
  // Both conditions are tested again because the record may have changed during the load. If
  // another thread was first, its object stays and all callers share it. If the author went from 5
  // to 7, the user loaded for 5 is dropped and a later call loads 7.
  if (!user_ && values_.poiUserId == author) user_ = std::move(found);
  return user_;
}

// Follows the same three steps as user(). When there are no caches or the place is not found,
// mapObject_ stays null and the next call looks again.
std::shared_ptr<ORVMapObject> ORVHubPOIImage::mapObject() const {
  std::int64_t localId = 0;
  {
    base::LockGuard lock(valuesMutex_);
    if (mapObject_ || !values_.localMapObjectID) return mapObject_;
    localId = *values_.localMapObjectID;
  }
  const auto caches = ORVPlaceServices::userPlaceCaches();
  auto found = caches ? caches->getMapObject(localId) : nullptr;
  base::LockGuard lock(valuesMutex_);
  if (!mapObject_ && values_.localMapObjectID == localId) mapObject_ = std::move(found);
  return mapObject_;
}

// Returns a copy, so a caller that needs several values sees them as they stood together at one
// moment; later changes do not show in it.
ORVHubPOIImageValues ORVHubPOIImage::values() const {
  base::LockGuard lock(valuesMutex_);
  return values_;
}

std::optional<std::string> ORVHubPOIImage::fileName() const {
  base::LockGuard lock(valuesMutex_);
  return values_.fileName;
}

std::optional<std::int64_t> ORVHubPOIImage::hubImageID() const {
  base::LockGuard lock(valuesMutex_);
  return values_.hubImageID;
}

// The comparison, the change and the copy of the file name happen under one lock, so the update
// goes to the row the value belonged to. An empty value differs from false, so going from one to
// the other counts as a change.
void ORVHubPOIImage::setLikedByMyself(std::optional<bool> liked) {
  std::optional<std::string> name;
  {
    base::LockGuard lock(valuesMutex_);
    if (values_.likedByMyself == liked) return;
    values_.likedByMyself = liked;
    name = values_.fileName;
  }
  // Tested after the value is set: a record being loaded takes the new value but neither writes it
  // back nor asks for a push.
  if (persisted()) return;
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update poi_image set poilikedbymyself=? where poifilename=?", {liked, name});
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// Works as setLikedByMyself does: setting 3 over 3 returns at once, while going from empty to 0 is
// written and pushed.
void ORVHubPOIImage::setNumberOfLikes(std::optional<std::int64_t> likes) {
  std::optional<std::string> name;
  {
    base::LockGuard lock(valuesMutex_);
    if (values_.numberOfLikes == likes) return;
    values_.numberOfLikes = likes;
    name = values_.fileName;
  }
  if (persisted()) return;
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update poi_image set poinumberofLikes=? where poifilename=?", {likes, name});
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// The record keeps its values throughout, since the file name is needed for the paths, the row and
// the index lookup in turn.
void ORVHubPOIImage::deleteImagePermanently() {
  for (const int kind : {kPreview, kLarge, kOriginal}) {
    if (const auto path = getImageFileName(kind); path && base::files::exists(*path)) {
      base::files::removeAll(*path);
    }
  }
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "Delete from poi_image where poifilename=?", {fileName()});
  // The index holds its own record of the file name, which may be another
  // object than this one (a row read for the sync).
  const auto index = ORVImageSingleton::sharedInstance();
  if (const auto name = fileName()) index->removeImage(index->imageWithFilename(*name));
  // lock() gives null when no shared_ptr owns this object, where shared_from_this() would throw.
  // The cast is needed because the pointer has the base class's type.
  index->removeImage(std::static_pointer_cast<ORVHubPOIImage>(weak_from_this().lock()));
}

int ORVHubPOIImage::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  const auto v = values();
  // The file name decides between update and insert, not the local id. In SQL a null name equals
  // nothing, so a record without one takes the insert branch.
  const bool exists =
      db.query("select poifilename from poi_image where poifilename=?", {v.fileName}).next();
  // The order must match the column lists of both statements below. The 14 values fill the insert;
  // the update appends the file name as a 15th for its where clause. hubMapObjectID is left out,
  // as it is only read from joined rows.
  base::SqlArgs args{v.uniqueID,      v.orvaneID,   v.fileName,     v.localMapObjectID,
                     currentState(),  v.hubImageID, v.creationDate, v.likedByMyself,
                     v.poiUserId,     v.previewURL, v.largeURL,     v.createdOn,
                     v.numberOfLikes, v.isTopImage};
  bool written = false;
  if (exists) {
    args.emplace_back(v.fileName);
    written = db.update(
        "update poi_image set poiimageuniqueid=?,poiimageorvaneid=?,poifilename=?,"
        "poilocalmapobjid=?, poi_image_persistState=?, poiimagehubid=?, poicreationdate =?, "
        "poilikedbymyself=?, poiUserId=?, poiPreviewURL=?, poiLargeURL=?, poihubcreatedOn=?, "
        "poinumberofLikes=?, isTopImage=? where poifilename=?",
        args);
  } else {
    written = db.update(
        "insert into poi_image (poiimageuniqueid,poiimageorvaneid,poifilename,poilocalmapobjid, "
        "poi_image_persistState,poiimagehubid, poicreationdate, poilikedbymyself, poiUserId, "
        "poiPreviewURL, poiLargeURL, poihubcreatedOn, poinumberofLikes, isTopImage ) values "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        args);
  }
  if (!written) {
    base::logError(kPOIImageLog) << "photo row not written: " << db.lastErrorMessage();
    return kPersistFailed;
  }
  return exists ? kPersistUpdated : kPersistInserted;
}

// A record with a local id is looked up by that alone, with no second try by unique id when the
// row is gone. When no row is found the values stay as they are.
void ORVHubPOIImage::refresh(base::Database& db) {
  const auto v = values();
  if (const auto localId = id()) {
    auto rows = db.query("select * from poi_image where poiimageid=?", {*localId});
    if (rows.next()) setValuesFromResultSet(rows);
  } else if (v.uniqueID) {
    // Photos of one place can share this id, since initWithMapObject copies it from the place;
    // hence the limit.
    auto rows = db.query("select * from poi_image where poiimageuniqueid=? limit 1", {v.uniqueID});
    if (rows.next()) setValuesFromResultSet(rows);
  }
}

// Columns read with an "if" keep the old value when the row has none, which matters on refresh.
// The file name and both URLs are overwritten even with nothing, and missing like values become
// false and 0.
void ORVHubPOIImage::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  setId(row.getInt64("poiimageid"));
  {
    base::LockGuard lock(valuesMutex_);
    if (const auto id = row.getInt64("poiimageuniqueid")) values_.uniqueID = id;
    if (const auto id = row.getInt64("poiimageorvaneid")) values_.orvaneID = id;
    if (const auto id = row.getInt64("poilocalmapobjid")) values_.localMapObjectID = id;
    values_.fileName = row.getText("poifilename");
    if (const auto id = row.getInt64("poiimagehubid")) values_.hubImageID = id;
    if (const auto id = row.getInt64("poiUserId")) values_.poiUserId = id;
    if (const auto date = row.getDouble("poicreationdate")) values_.creationDate = date;
    if (const auto date = row.getDouble("poihubcreatedOn")) values_.createdOn = date;
    values_.likedByMyself = row.getInt64("poilikedbymyself").value_or(0) != 0;
    values_.numberOfLikes = row.getInt64("poinumberofLikes").value_or(0);
    values_.previewURL = row.getText("poiPreviewURL");
    values_.largeURL = row.getText("poiLargeURL");
    // A plain "poi_image" row does not carry this column, so an id from an earlier joined row
    // survives a refresh.
    if (const auto id = row.getInt64("Hub_MapObj_ID")) values_.hubMapObjectID = id;
    if (const auto top = row.getInt64("isTopImage")) values_.isTopImage = *top != 0;
  }
  setCurrentState(static_cast<std::int32_t>(row.getInt64("poi_image_persistState").value_or(0)));
  setPersisted(false);
}

// Missing ids print as 0: with unique id 12 and name a.jpg alone, the text is "uniqueid:12
// orvaneid:0 filename:a.jpg".
std::string ORVHubPOIImage::description() const {
  const auto v = values();
  return "uniqueid:" + std::to_string(v.uniqueID.value_or(0)) +
         " orvaneid:" + std::to_string(v.orvaneID.value_or(0)) +
         " filename:" + v.fileName.value_or("");
}

std::optional<std::int64_t> ORVHubImageReportAbuse::imageHubID() const {
  base::LockGuard lock(reportMutex_);
  return imageHubID_;
}

void ORVHubImageReportAbuse::setImageHubID(std::optional<std::int64_t> id) {
  base::LockGuard lock(reportMutex_);
  imageHubID_ = id;
}

// Without a Hub id it fails before touching the database. A report already stored counts as
// updated although nothing is written, so its state column keeps its value.
int ORVHubImageReportAbuse::persistDeleteModeLastDBCommand(base::Database& db, bool, int) {
  const auto id = imageHubID();
  if (!id) return kPersistFailed;
  if (db.query("select poi_abuse_imagehubid from ReportAbuseImage where poi_abuse_imagehubid=?",
               {*id})
          .next()) {
    return kPersistUpdated;
  }
  // A new row starts in state 0, whatever currentState() of this record says.
  return db.update(
             "insert into ReportAbuseImage (poi_abuse_imagehubid,poi_abuse_image_persistState) "
             "values (?,?)",
             {*id, 0})
             ? kPersistInserted
             : kPersistFailed;
}

// An empty column leaves the record's present id or state in place.
void ORVHubImageReportAbuse::setValuesFromResultSet(const base::ResultSet& row) {
  setPersisted(true);
  if (const auto id = row.getInt64("poi_abuse_imagehubid")) setImageHubID(id);
  if (const auto state = row.getInt64("poi_abuse_image_persistState")) {
    setCurrentState(static_cast<std::int32_t>(*state));
  }
  setPersisted(false);
}
