/*
 * Holds one rating, or one agreement with another rating, from its creation or loading to its row,
 * its sync form and its index entry. The fields sit in values_ under mutex_, and callers get
 * copies. The lookups of author, agreed rating and recipients share a pattern: check under the
 * lock, read with the lock released, then lock again and keep what another thread may have stored
 * first. Writing goes through persistDeleteModeLastDBCommand, which deletes, stores just the Hub
 * id, inserts or updates. For inserts and updates, a record with a recommendationID is matched by
 * that id and its author, not by its row id.
 */
#include "ratings/ORVHubRatingRecord.h"

#include <sstream>
#include <utility>

#include "hub/ORVHubDataIndexable.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSQLColumns.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Dates.h"
#include "platform/base/Log.h"
#include "ratings/ORVDirectUserList.h"
#include "userdata/ORVUserSingleton.h"
#include "userdata/ui/ORVHubGuideUser.h"

namespace {

constexpr const char* kRatingLog = "ratings";

// Sets the loading mark for a scope and puts the previous one back, so that
// setters called while a row is read write nothing.
class LoadingScope {
 public:
  // The earlier mark is remembered and not assumed to be false, so a scope inside another, or on a
  // record already marked, ends as it began.
  explicit LoadingScope(ORVHubObject& record) : record_(record), was_(record.persisted()) {
    record_.setPersisted(true);
  }
  ~LoadingScope() { record_.setPersisted(was_); }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  ORVHubObject& record_;
  const bool was_;
};

// Empty pieces are dropped and blanks are kept: "p,,q" gives "p" and "q", while "p, q" gives "p"
// and " q". An empty text gives an empty list.
std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

// --- Creation ------------------------------------------------------------------------

ORVHubRatingRecord::ORVHubRatingRecord() = default;

ORVHubRatingRecord::~ORVHubRatingRecord() = default;

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initPrivate() {
  return std::make_shared<ORVHubRatingRecord>();
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initRecommendationWithMapEntry(
    ORVMapObject& place, std::optional<std::string> message, std::int64_t rating,
    std::optional<std::vector<std::string>> directEmails) {
  // Asked for before anything else, so that without a user neither the place nor a rating is
  // written.
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user) {
    base::logError(kRatingLog) << "no rating is made without an active user";
    return nullptr;
  }
  auto record = initPrivate();
  {
    // The block ends before setMapObjId below, which takes the same lock.
    base::LockGuard lock(record->mutex_);
    auto& v = record->values_;
    v.message = std::move(message);
    v.rating = static_cast<std::int32_t>(rating);
    v.dateNumber = base::dates::now();
    v.author = user;
    v.authorID = user->id();
    v.orvaneId = place.orvaneId();
    v.uniqueId = place.uniqueId();
    // The place is held weakly, so the caller has to keep it alive for entry() to find it. A place
    // not owned by a shared_ptr leaves the entry empty.
    v.entry = std::dynamic_pointer_cast<ORVMapObject>(place.weak_from_this().lock());
    v.directEmails = std::move(directEmails);
  }
  // The rating names its place by the place cache's local id.
  ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
      place, false, true);
  // Read after the place has been written, as a new place may have no local id before that. The
  // state is set last, when all other fields are in place.
  record->setMapObjId(place.localMapObjectId());
  record->storeCurrentState(kStateNew);
  return record;
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initRecommendationWithResultSet(
    const base::ResultSet& row) {
  // Without a given author the row's author id is kept, and hubAuthor finds the user on first use.
  return initRecommendationWithResultSetAuthor(row, nullptr);
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initRecommendationWithResultSetAuthor(
    const base::ResultSet& row, std::shared_ptr<ORVHubUser> author) {
  auto record = initPrivate();
  record->setValuesFromResultSetAuthor(row, author);
  return record;
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initRecommendationWithHubMabObj(
    std::optional<std::int64_t> hubMapObjId, std::optional<std::int64_t> authorID,
    std::optional<std::string> message, std::optional<std::int64_t> rating,
    std::optional<double> dateNumber, std::optional<double> price) {
  auto record = initPrivate();
  // Looked up before the lock is taken, so the record is not locked during the search. An unknown
  // place still gives a rating, with its place fields empty.
  const auto place = ORVHubObjectController::getMapObjectFromHubMapObjectID(hubMapObjId);
  base::LockGuard lock(record->mutex_);
  auto& v = record->values_;
  v.authorID = authorID;
  v.message = std::move(message);
  v.rating = static_cast<std::int32_t>(rating.value_or(0));
  v.dateNumber = dateNumber;
  v.price = price;
  if (place) {
    // Looked up for this rating alone: held here, as nothing else holds it.
    v.ownedEntry = place;
    v.entry = place;
    v.mapObjId = place->localMapObjectId();
    v.orvaneId = place->orvaneId();
    v.uniqueId = place->uniqueId();
  }
  return record;
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initWithHubAndLocalID(
    std::int64_t hubId, std::int64_t localId) {
  // The two ids are what the step that stores just the Hub id needs. The other fields keep their
  // defaults, so a full update from such a record would overwrite the row's contents with them.
  auto record = initPrivate();
  record->setHubID(hubId);
  record->setId(localId);
  return record;
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initAgreeRecommendation(
    const ORVHubRatingRecord& rating) {
  // An agreement with an agreement points at the rating that one agrees with.
  const auto target = rating.recommendationID() ? rating.recommendationID() : rating.hubID();
  // A rating with Hub id 90 that itself agrees with 40 gives the target 40; a plain rating with
  // Hub id 90 gives 90. With neither id there is nothing to point at.
  if (!target) {
    base::logError(kRatingLog) << "no agreement with a rating that is not on the Hub: "
                               << rating.description();
    return nullptr;
  }
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user) {
    base::logError(kRatingLog) << "no agreement is made without an active user";
    return nullptr;
  }
  // Copied under the other record's lock before the new record's lock is taken, so the two are not
  // held together.
  const Values from = rating.values();
  auto record = initPrivate();
  {
    base::LockGuard lock(record->mutex_);
    auto& v = record->values_;
    // This id makes the record an agreement: agreedRecommendation tests it, and inserts and
    // updates find the row by it together with the author.
    v.recommendationID = target;
    v.mapObjId = from.mapObjId;
    v.orvaneId = from.orvaneId;
    v.uniqueId = from.uniqueId;
    // Copies the weak reference alone. A place that the source rating owns can disappear together
    // with that rating.
    v.entry = from.entry;
    v.author = user;
    v.authorID = user->id();
    v.dateNumber = base::dates::now();
    v.rating = kMarkHeart;
  }
  record->storeCurrentState(kStateNew);
  return record;
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::initUnAgreeRecommendation(
    const ORVHubRatingRecord& rating) {
  auto record = initAgreeRecommendation(rating);
  // The record passes through the new state before it becomes deleted. When written, it finds the
  // existing agreement by target and author, so that row is marked and no second one is added.
  if (record) record->storeCurrentState(kStateDeleted);
  return record;
}

std::shared_ptr<ORVRatingRecord> ORVHubRatingRecord::recommendationWithResultSetAuthor(
    const base::ResultSet& row, const std::shared_ptr<ORVHubUserRecord>& author) {
  // An author of another class becomes null here; the author id from the row still names the user.
  return initRecommendationWithResultSetAuthor(row, std::dynamic_pointer_cast<ORVHubUser>(author));
}

std::shared_ptr<ORVRatingRecord> ORVHubRatingRecord::recommendationForMapObject(
    ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
    const std::optional<std::vector<std::string>>& directEmails) {
  return initRecommendationWithMapEntry(place, message, rating, directEmails);
}

// --- Fields ------------------------------------------------------------------------------

ORVHubRatingRecord::Values ORVHubRatingRecord::values() const {
  // One copy under one lock gives fields that belong together, which a series of single getters
  // cannot promise.
  base::LockGuard lock(mutex_);
  return values_;
}

// Getters return copies, so a caller never holds a reference into values_ after the lock is gone.
// Setters change the record in memory; the row changes when the record is persisted.
#define ORV_RATING_FIELD(Type, getter, setter, field) \
  Type ORVHubRatingRecord::getter() const {           \
    base::LockGuard lock(mutex_);                     \
    return values_.field;                             \
  }                                                   \
  void ORVHubRatingRecord::setter(Type value) {       \
    base::LockGuard lock(mutex_);                     \
    values_.field = std::move(value);                 \
  }

ORV_RATING_FIELD(std::optional<std::int64_t>, authorID, setAuthorID, authorID)
ORV_RATING_FIELD(std::optional<double>, dateNumber, setDateNumber, dateNumber)
ORV_RATING_FIELD(std::optional<std::string>, message, setMessage, message)
ORV_RATING_FIELD(std::optional<std::int64_t>, orvane_id, setOrvane_id, orvaneId)
ORV_RATING_FIELD(std::optional<std::int64_t>, uniqueId, setUniqueId, uniqueId)
ORV_RATING_FIELD(std::optional<double>, price, setPrice, price)
ORV_RATING_FIELD(std::optional<std::int64_t>, mapObjId, setMapObjId, mapObjId)
ORV_RATING_FIELD(std::optional<std::int64_t>, recommendationID, setRecommendationID,
                 recommendationID)
ORV_RATING_FIELD(std::optional<std::int64_t>, lastUpdated, setLastUpdated, lastUpdated)
ORV_RATING_FIELD(std::optional<std::string>, languageDetected, setLanguageDetected,
                 languageDetected)
std::shared_ptr<ORVMapObject> ORVHubRatingRecord::entry() const {
  // The owned place comes first, as nothing else may be holding it. Otherwise the answer is null
  // once the place is gone.
  base::LockGuard lock(mutex_);
  return values_.ownedEntry ? values_.ownedEntry : values_.entry.lock();
}

void ORVHubRatingRecord::setEntry(std::shared_ptr<ORVMapObject> place) {
  base::LockGuard lock(mutex_);
  values_.entry = place;
  // Without this, entry() would go on returning the place the rating owned before.
  values_.ownedEntry.reset();
}
ORV_RATING_FIELD(std::optional<std::vector<std::string>>, directEmails, setDirectEmails,
                 directEmails)

#undef ORV_RATING_FIELD

std::int64_t ORVHubRatingRecord::rating() const {
  base::LockGuard lock(mutex_);
  return values_.rating;
}

void ORVHubRatingRecord::setRating(std::int32_t mark) {
  base::LockGuard lock(mutex_);
  values_.rating = mark;
}

std::optional<bool> ORVHubRatingRecord::directRecommendation() const {
  base::LockGuard lock(mutex_);
  return values_.directRecommendation;
}

void ORVHubRatingRecord::setDirectRecommendation(bool direct) {
  base::LockGuard lock(mutex_);
  values_.directRecommendation = direct;
}

// --- Derived values and lookups ------------------------------------------------------

void ORVHubRatingRecord::setAuthor(std::shared_ptr<ORVHubUser> author) {
  base::LockGuard lock(mutex_);
  values_.author = std::move(author);
}

std::shared_ptr<ORVHubUser> ORVHubRatingRecord::hubAuthor() const {
  std::int64_t authorId = 0;
  {
    base::LockGuard lock(mutex_);
    // A known author is returned at once; with no author id there is nobody to look up and the
    // answer is null.
    if (values_.author || !values_.authorID) return values_.author;
    authorId = *values_.authorID;
  }
  // The lock is free during the lookups, so a thread inside the database queue that needs this
  // record does not wait for one that is itself waiting for the queue.
  auto found =
      std::dynamic_pointer_cast<ORVHubUser>(ORVUserSingleton::sharedInstance()->getUser(authorId));
  if (!found) {
    // Only a stored row names the author: an id without one names nobody.
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query("select * from User where user_id=?", {authorId});
      if (rows.next()) found = ORVHubUser::initWithResultSet(rows);
    });
  }
  base::LockGuard lock(mutex_);
  // Both fields may have changed meanwhile: if user 5 was looked up and the id is now 8, the
  // result is dropped. A user not found is not remembered, so the next call searches again.
  if (!values_.author && values_.authorID == authorId) values_.author = found;
  return values_.author;
}

std::shared_ptr<ORVHubUserRecord> ORVHubRatingRecord::author() const {
  return hubAuthor();
}

std::shared_ptr<ORVGuideUser> ORVHubRatingRecord::listAuthor() const {
  return ORVHubGuideUser::forUser(hubAuthor());
}

std::optional<std::int64_t> ORVHubRatingRecord::date() const {
  const auto seconds = dateNumber();
  if (!seconds) return std::nullopt;
  // Fractions of a second are cut off: 12.9 gives 12.
  return static_cast<std::int64_t>(*seconds);
}

bool ORVHubRatingRecord::agreedRecommendation() const {
  return recommendationID().has_value();
}

std::shared_ptr<ORVHubRatingRecord> ORVHubRatingRecord::agreedToRating() const {
  std::int64_t target = 0;
  {
    base::LockGuard lock(mutex_);
    if (values_.agreedRecLoaded) return values_.agreedRec;
    // This null is not remembered, so a later call tries again once the fields are filled. A
    // loaded row always sets directRecommendation, to false if the column is NULL, and being set
    // is enough here.
    if (!values_.directRecommendation || !values_.recommendationID) return nullptr;
    target = *values_.recommendationID;
  }
  auto agreed = initPrivate();
  // The new record has no local id, so refresh looks the row up by this Hub id.
  agreed->setHubID(target);
  ORVHubPersistController::sharedInstance()->refresh(*agreed);
  // No row: the rating agreed with is not stored here.
  if (!agreed->id()) agreed.reset();
  base::LockGuard lock(mutex_);
  // The first thread to finish decides, so all callers share one object. A missing row is
  // remembered too, and this record does not search for it again.
  if (!values_.agreedRecLoaded) {
    values_.agreedRecLoaded = true;
    values_.agreedRec = agreed;
  }
  return values_.agreedRec;
}

std::shared_ptr<ORVHubRecommendation> ORVHubRatingRecord::agreedToRecommendation() const {
  return agreedToRating();
}

std::optional<std::vector<std::string>> ORVHubRatingRecord::directToEmails() {
  {
    base::LockGuard lock(mutex_);
    // Once the recipients have been read, even an empty answer is final for this record.
    if (values_.directEmailsInited) return values_.directEmails;
  }
  const auto localId = id();
  std::optional<std::vector<ORVHubDirectUserEmail>> recipients;
  if (localId) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      recipients = ORVDirectUserList::recipientsOfRating(db, *localId);
    });
  }
  // Every recipient row counts; a row may also hold several addresses
  // separated by ",".
  std::vector<std::string> emails;
  // Two rows holding "p,q" and "r" give the three addresses "p", "q" and "r".
  if (recipients) {
    for (const auto& recipient : *recipients) {
      if (!recipient.directEmail) continue;
      for (auto& address : splitAddresses(*recipient.directEmail)) {
        emails.push_back(std::move(address));
      }
    }
  }
  base::LockGuard lock(mutex_);
  if (!values_.directEmailsInited) {
    // A failed read is tried again on the next call.
    values_.directEmailsInited = !localId || recipients.has_value();
    // When nothing was read, addresses given at creation or through setDirectEmails stay in place.
    if (!emails.empty()) values_.directEmails = std::move(emails);
  }
  return values_.directEmails;
}

void ORVHubRatingRecord::changeHubIDToLocalID() {
  const auto hubUserId = authorID();
  if (!hubUserId) return;
  // Before this call the field holds the Hub's user id, afterwards the local one. Call it once per
  // record: a second call would take the local id for a Hub id.
  const auto localId = ORVHubUser::localIDFromHubId(*hubUserId);
  base::LockGuard lock(mutex_);
  values_.authorID = localId;
}

std::string ORVHubRatingRecord::description() const {
  std::ostringstream text;
  const Values v = values();
  text << id().value_or(0) << ", " << v.message.value_or("") << " " << v.rating;
  return text.str();
}

ORVHubSyncRating ORVHubRatingRecord::syncRating() const {
  const Values v = values();
  ORVHubSyncRating sync;
  sync.id = id();
  sync.hubID = hubID();
  sync.currentState = currentState();
  // A missing date goes out as 0. The author, the recipients and the place's orvane and unique ids
  // are not part of the sync form.
  sync.dateNumber = v.dateNumber.value_or(0);
  sync.languageDetected = v.languageDetected;
  sync.recommendationID = v.recommendationID;
  sync.rating = v.rating;
  sync.price = v.price;
  sync.mapObjId = v.mapObjId;
  sync.message = v.message;
  return sync;
}

// --- Persistence -----------------------------------------------------------------------

int ORVHubRatingRecord::persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                                       int lastDBCommand) {
  // The outcomes are tried in order: delete, store the Hub id, then insert or update. With
  // deleteMode false a deleted record passes the first two and is written as a row in the deleted
  // state, which keeps the deletion known for the sync.
  const Values v = values();
  const auto localId = id();
  const auto hubId = hubID();

  // The Hub reports the rating deleted: its rows go.
  if (currentState() == kStateDeleted && deleteMode) {
    bool ok = true;
    // The keys are tried from local id to agreement to Hub id. A record with none of them has no
    // row to remove and counts as deleted.
    if (localId) {
      ok = db.update("Delete from directuser where rec_id=?", {*localId}) &&
           db.update("Delete from Recommendation where r_id=?", {*localId});
    } else if (v.recommendationID) {
      // "IS": an agreement by a user this device does not know has no author.
      ok = db.update("Delete from Recommendation where recommendationID=? and author_id IS ?",
                     {*v.recommendationID, v.authorID});
    } else if (hubId) {
      // The recipients have to go first: they are found through the rating's row, and once that is
      // deleted the inner select yields nothing.
      ok = db.update(
               "Delete from directuser where rec_id in (select r_id from recommendation where "
               "hub_id=?)",
               {*hubId}) &&
           db.update("Delete from Recommendation where hub_id=?", {*hubId});
    }
    return ok ? kPersistDeleted : kPersistFailed;
  }

  // The Hub acknowledged an own rating: only its Hub id is stored.
  if ((lastDBCommand == 0 || lastDBCommand == kPersistHubIdOnly) && deleteMode && localId &&
      hubId) {
    // Every other column, including the state and lastUpdated, keeps its stored value.
    return db.update("update Recommendation set hub_id=? where r_id=?", {*hubId, *localId})
               ? kPersistHubIdOnly
               : kPersistFailed;
  }

  // When the command before was an insert, the search for an existing row is skipped.
  bool insertRow = lastDBCommand == kPersistInserted;
  if (!insertRow) {
    base::ResultSet found;
    // An agreement is searched by target and author even if it has a local id, so that agreeing
    // again reuses the row.
    if (v.recommendationID) {
      found =
          db.query("select r_id from Recommendation where recommendationID=? and author_id IS ?",
                   {*v.recommendationID, v.authorID});
    } else if (!localId && hubId) {
      found = db.query("select r_id from Recommendation where hub_id=?", {*hubId});
    }
    // An invalid result means either that the query failed or that none was run; the branch below
    // tells the two apart by repeating the conditions.
    if (found.valid()) {
      insertRow = !found.next();
      // next() also returns false on an error, so this check keeps a failed read from being taken
      // for a missing row and inserted a second time.
      if (found.failed()) return kPersistFailed;
    } else if (v.recommendationID || (!localId && hubId)) {
      return kPersistFailed;
    } else {
      // No search was needed: a record with a local id is updated, and one without any id is new.
      insertRow = !localId;
    }
  }
  return insertRow ? insert(db, deleteMode, v) : update(db, v);
}

int ORVHubRatingRecord::insert(base::Database& db, bool, const Values& v) {
  // A missing local id is bound as NULL and the database assigns one; a present id replaces the
  // row that has it.
  const auto localId = id();
  if (!db.update("insert or replace into Recommendation (r_id, hub_id, author_id, date, message, "
                 "r_orvane_id, r_uniqueid, mapobj_id, directRecommendation, rating, price, "
                 "recommendationID,languageDetected, persistState, lastUpdated) values "
                 "(?,?,?,?,?,?,?,?,?,?,?,?,?,?, strftime('%s','now'))",
                 {localId, hubID(), v.authorID, v.dateNumber, v.message, v.orvaneId, v.uniqueId,
                  v.mapObjId, v.directRecommendation, v.rating, v.price, v.recommendationID,
                  v.languageDetected, currentState()})) {
    return kPersistFailed;
  }
  if (!localId) {
    // The new row's id; the row is then read back for what the database set.
    setId(db.lastInsertRowId());
    // Works after setId alone, since refresh then selects this very row.
    refresh(db);
  }
  if (v.directEmails) {
    // Recipient rows refer to the rating by its row id, which is set by now in either case: it was
    // there before or was assigned above. The addresses come from the copy taken before the
    // insert, so reading the row back does not affect them.
    const std::int64_t recId = *id();
    for (const auto& address : *v.directEmails) {
      ORVHubDirectUserEmail recipient;
      recipient.directEmail = address;
      if (ORVDirectUserList::persistRecipient(db, recId, recipient) ==
          ORVDirectUserList::RecipientWrite::Failed) {
        return kPersistFailed;
      }
    }
    if (!v.directEmails->empty()) setDirectRecommendation(true);
  }
  return kPersistInserted;
}

int ORVHubRatingRecord::update(base::Database& db, const Values& v) {
  const auto localId = id();
  const char* condition = nullptr;
  base::SqlValue key;
  // The condition follows the order of the search before it. A record without any key does not get
  // here, as it is inserted instead, so the last case has a Hub id.
  if (v.recommendationID) {
    condition = "recommendationID=? and author_id IS ? ";
    key = *v.recommendationID;
  } else if (localId) {
    condition = " r_id=? ";
    key = *localId;
  } else {
    condition = " hub_id=? ";
    key = hubID();
  }
  // The order must match the placeholders: twelve column values, then the key. The Hub id is not
  // among the columns, so an update keeps the stored one.
  base::SqlArgs args{
      v.authorID,         v.dateNumber,   v.message, v.orvaneId,         v.uniqueId,
      v.mapObjId,         v.rating,       v.price,   v.recommendationID, v.directRecommendation,
      v.languageDetected, currentState(), key};
  // The agreement's condition has a second placeholder, for the author, which makes fourteen
  // values.
  if (v.recommendationID) args.push_back(v.authorID);
  // The condition is one of the fixed texts above; every value is bound.
  const std::string sql =
      "update Recommendation set  author_id=?, date=?, message=?, r_orvane_id=?, r_uniqueid=?, "
      "mapobj_id=?,  rating=?, price=?, recommendationID=?, directRecommendation=?,"
      "languageDetected=?,  persistState=?, lastUpdated=strftime('%s','now') where " +
      std::string(condition);
  return db.update(sql, args) ? kPersistUpdated : kPersistFailed;
}

void ORVHubRatingRecord::refresh(base::Database& db) {
  base::ResultSet rows;
  // The local id is preferred to the Hub id. With neither, the row with the highest r_id is
  // loaded.
  if (const auto localId = id()) {
    rows = db.query("select * from Recommendation where r_id=?", {*localId});
  } else if (const auto hubId = hubID()) {
    rows = db.query("select * from Recommendation where hub_id=?", {*hubId});
  } else {
    rows = db.query("select * from Recommendation order by r_id desc limit 1");
  }
  // Without a row the record stays as it was.
  if (rows.next()) setValuesFromResultSetAuthor(rows, nullptr);
}

void ORVHubRatingRecord::setValuesFromResultSet(const base::ResultSet& row) {
  setValuesFromResultSetAuthor(row, nullptr);
}

void ORVHubRatingRecord::setValuesFromResultSetAuthor(const base::ResultSet& row,
                                                      const std::shared_ptr<ORVHubUser>& author) {
  // Covers the id setters at the start as well as the state at the end, so it has to live for the
  // whole method.
  LoadingScope loading(*this);
  // A NULL Hub id leaves an earlier one in place, whereas the local id below is taken from the row
  // as it is.
  if (const auto hubId = row.getInt64(kHUB_SQL_COL_HUB_ID)) setHubID(hubId);
  setId(row.getInt64(kHUB_SQL_COL_R_ID));
  {
    base::LockGuard lock(mutex_);
    auto& v = values_;
    // A record that already has its author keeps both the user and the author id, as when a new
    // rating is read back after its insert.
    if (!v.author) {
      const auto authorId = row.getInt64(kHUB_SQL_COL_AUTHOR_ID);
      if (!authorId) {
        // A row without author stays without one unless the caller names it:
        // it is never taken for the active user's.
        v.author = author;
        v.authorID = author ? author->id() : std::nullopt;
      } else {
        // The row's id and the caller's user are not compared, so the caller must pass the user
        // this row belongs to. With null, hubAuthor resolves the id later.
        v.authorID = authorId;
        v.author = author;
      }
    }
    // Whole seconds at full width.
    const auto date = row.getInt64(kHUB_SQL_COL_DATE);
    v.dateNumber = date ? std::optional<double>(static_cast<double>(*date)) : std::nullopt;
    v.message = row.getText(kHUB_SQL_COL_MESSAGE);
    v.orvaneId = row.getInt64(kHUB_SQL_COL_R_ORVANE_ID);
    v.mapObjId = row.getInt64(kHUB_SQL_COL_MAPOBJ_ID);
    // Read back too, so that updating a loaded rating keeps its place's unique id.
    if (row.columnIndex(kHUB_SQL_COL_R_UNIQUEID) >= 0) {
      // A select that leaves the column out keeps the unique id the record has.
      v.uniqueId = row.getInt64(kHUB_SQL_COL_R_UNIQUEID);
    }
    // As with the Hub id, NULL does not clear the field, so a record made as an agreement remains
    // one.
    if (const auto agreed = row.getInt64(kHUB_SQL_COL_RECOMMENDATIONID)) {
      v.recommendationID = agreed;
    }
    v.rating = static_cast<std::int32_t>(row.getInt64(kHUB_SQL_COL_RATING).value_or(0));
    const auto price = row.getInt64(kHUB_SQL_COL_PRICE);
    v.price = price ? std::optional<double>(static_cast<double>(*price)) : std::nullopt;
    v.lastUpdated = row.getInt64(kHUB_SQL_COL_LASTUPDATED);
    // NULL reads as false, so the field is set after every load.
    v.directRecommendation = row.getInt64(kHUB_SQL_COL_DIRECTRECOMMENDATION).value_or(0) != 0;
    v.languageDetected = row.getText(kHUB_SQL_COL_LANGUAGEDETECTED);
  }
  // Naming the class calls the base version directly and not an override. It runs after the block
  // above has released the lock.
  ORVHubObject::setCurrentState(
      static_cast<std::int32_t>(row.getInt64(kHUB_SQL_COL_PERSISTSTATE).value_or(0)));
}

// --- The "hub.idx" entry ---------------------------------------------------------------------

std::shared_ptr<QXIndexable> ORVHubRatingRecord::getIndexable() {
  const auto place = mapObjId();
  if (!place) return nullptr;
  // The place stays alive in this pointer during the call below. If it is not found, null is
  // passed and the entry gets no coordinates.
  const auto found = ORVHubObjectController::getMapObjectForLocalMapObjectID(place);
  return getIndexableWithPlace(found.get());
}

std::shared_ptr<QXIndexable> ORVHubRatingRecord::getIndexableWithPlace(
    const ORVGenericMapObject* place) const {
  const Values v = values();
  // The entry is keyed by the place's local id: without one there is none.
  if (!v.mapObjId) return nullptr;
  auto entry = std::make_shared<ORVHubDataIndexable>();
  entry->setType(ORVHubDataIndexable::kTypeRating);
  // Two ids of the place go in, and they must not be swapped: its local id here and its orvane id
  // in the next call.
  entry->setLocalMapObjID(v.mapObjId);
  entry->setMapobjectID(v.orvaneId);
  entry->setUserMessage(v.message);
  entry->setUserRating(v.rating);
  if (place) {
    const auto at = place->coordinate();
    entry->setLatitude(at.latitude);
    entry->setLongitue(at.longitude);
  }
  return entry;
}
