#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/ORVHubRecommendation.h"
#include "hub/ORVHubObject.h"
#include "hub/sync/ORVHubSyncRecords.h"
#include "places/ORVRatingRecord.h"
#include "platform/base/Mutex.h"

namespace base {
class Database;
class ResultSet;
}  // namespace base
class ORVGenericMapObject;
class ORVGuideUser;
class ORVHubUser;
class ORVHubUserRecord;
class ORVMapObject;

// Columns of table "Recommendation" (the Hub database's, and the optional
// table of a city map database, which has the same columns).
inline constexpr const char* kHUB_SQL_COL_R_ID = "r_id";
inline constexpr const char* kHUB_SQL_COL_AUTHOR_ID = "author_id";
inline constexpr const char* kHUB_SQL_COL_DATE = "date";
inline constexpr const char* kHUB_SQL_COL_MESSAGE = "message";
inline constexpr const char* kHUB_SQL_COL_R_ORVANE_ID = "r_orvane_id";
inline constexpr const char* kHUB_SQL_COL_R_UNIQUEID = "r_uniqueID";
inline constexpr const char* kHUB_SQL_COL_MAPOBJ_ID = "mapobj_id";
inline constexpr const char* kHUB_SQL_COL_RATING = "rating";
inline constexpr const char* kHUB_SQL_COL_PRICE = "price";
inline constexpr const char* kHUB_SQL_COL_RECOMMENDATIONID = "recommendationID";
inline constexpr const char* kHUB_SQL_COL_LANGUAGEDETECTED = "languageDetected";
inline constexpr const char* kHUB_SQL_COL_DIRECTRECOMMENDATION = "directRecommendation";
// The push list's place Hub id.
inline constexpr const char* kHUB_SQL_COL_HMAPID = "hmapID";
// "DirectUser"
inline constexpr const char* kHUB_SQL_COL_DIRECTUSERID = "directUserID";
inline constexpr const char* kHUB_SQL_COL_DIRECTEMAIL = "directEmail";
inline constexpr const char* kHUB_SQL_COL_REC_ID = "rec_id";

// One rating of a place, stored in table "Recommendation" of the Hub
// database: a mark (0 heart, 1 like, 2 ok, 3 bad), an optional text, a date
// and an author. The same table holds agreements: a user who agrees with
// another user's rating has a row of his own whose `recommendationID` is the
// Hub id of the rating agreed with (no text, mark 0). A direct rating names
// its recipients in table "DirectUser" (see ORVDirectUserList).
//
// States: 0 in sync, 1 new, 2 deleted or revoked. An own rating is written at
// once in state 1 (insert), an agreement likewise; a deleted one keeps its row
// in state 2 until the push is accepted. Ratings from the Hub are written in
// state 0, or have their rows removed when the Hub reports them deleted.
//
// The record is the place model's ORVRatingRecord and the guide's
// ORVHubRecommendation. Its writes and loads run on the Hub database queue
// (ORVHubPersistController) with that queue's database; author(),
// agreedToRecommendation(), directToEmails(), changeHubIDToLocalID(),
// getIndexable() and the creators that name the active user or a place
// enter that queue and must not be called on it.
//
// Threads: any thread; the fields are read and written under the record's
// own lock, which is never held while the Hub queue is entered.
class ORVHubRatingRecord final : public ORVHubObject,
                                 public ORVRatingRecord,
                                 public ORVHubRecommendation {
 public:
  // Marks.
  static constexpr std::int32_t kMarkHeart = 0;
  static constexpr std::int32_t kMarkLike = 1;
  static constexpr std::int32_t kMarkOk = 2;
  static constexpr std::int32_t kMarkBad = 3;

  // --- Creation ----------------------------------------------------------------------

  // An empty record (state 0, no ids).
  static std::shared_ptr<ORVHubRatingRecord> initPrivate();
  // A new own rating of `place` by the active user, state 1 (set without a
  // write): text, mark, date now, the place's catalogue and unique ids, the
  // place as entry and the e-mail recipients. The place is first written
  // into the Hub place cache and mapObjId is its local id afterwards. Enters
  // the Hub queue; null without an active user.
  static std::shared_ptr<ORVHubRatingRecord> initRecommendationWithMapEntry(
      ORVMapObject& place, std::optional<std::string> message, std::int64_t rating,
      std::optional<std::vector<std::string>> directEmails);
  // A rating loaded from the current row of a result set with the columns
  // of table "Recommendation" (see setValuesFromResultSetAuthor).
  static std::shared_ptr<ORVHubRatingRecord> initRecommendationWithResultSet(
      const base::ResultSet& row);
  static std::shared_ptr<ORVHubRatingRecord> initRecommendationWithResultSetAuthor(
      const base::ResultSet& row, std::shared_ptr<ORVHubUser> author);
  // A rating the Hub sent, state 0: the author's id as given (a Hub user id;
  // changeHubIDToLocalID converts it), text, mark, date and price; the place
  // is looked up in the Hub place cache by its Hub id and gives entry,
  // mapObjId, orvane_id and uniqueId (none when it is not cached). Enters the
  // Hub queue.
  static std::shared_ptr<ORVHubRatingRecord> initRecommendationWithHubMabObj(
      std::optional<std::int64_t> hubMapObjId, std::optional<std::int64_t> authorID,
      std::optional<std::string> message, std::optional<std::int64_t> rating,
      std::optional<double> dateNumber, std::optional<double> price);
  // A stub carrying only the two ids, state 0: written with deleteMode it
  // stores the Hub id of an acknowledged own rating (kPersistHubIdOnly).
  static std::shared_ptr<ORVHubRatingRecord> initWithHubAndLocalID(std::int64_t hubId,
                                                                   std::int64_t localId);
  // A new agreement of the active user with `rating`, state 1 (set without a
  // write): recommendationID is the rating's own recommendationID when it is
  // an agreement (agreeing with an agreement points at the rating agreed
  // with), else its Hub id; the place ids are copied; date now; no text,
  // mark 0. Null when the rating has neither id (it is not on the Hub yet)
  // or there is no active user. Enters the Hub queue for the active user.
  static std::shared_ptr<ORVHubRatingRecord> initAgreeRecommendation(
      const ORVHubRatingRecord& rating);
  // The same in state 2: written, it marks the active user's agreement with
  // that rating revoked.
  static std::shared_ptr<ORVHubRatingRecord> initUnAgreeRecommendation(
      const ORVHubRatingRecord& rating);

  // What the place model's rating service hands out (ORVRatingService):
  // a rating loaded from a row by `author` (null, or not a Hub user: no
  // author), and a new own rating of a place (null when none can be made).
  static std::shared_ptr<ORVRatingRecord> recommendationWithResultSetAuthor(
      const base::ResultSet& row, const std::shared_ptr<ORVHubUserRecord>& author);
  static std::shared_ptr<ORVRatingRecord> recommendationForMapObject(
      ORVMapObject& place, const std::optional<std::string>& message, std::int64_t rating,
      const std::optional<std::vector<std::string>>& directEmails);

  ORVHubRatingRecord();
  ~ORVHubRatingRecord() override;

  // --- Ids and state (one implementation for every base) -------------------------------

  std::optional<std::int64_t> id() const override { return ORVHubObject::id(); }
  void setId(std::optional<std::int64_t> id) override { ORVHubObject::setId(id); }
  std::optional<std::int64_t> hubID() const override { return ORVHubObject::hubID(); }
  void setHubID(std::optional<std::int64_t> id) override { ORVHubObject::setHubID(id); }
  std::int32_t currentState() const override { return ORVHubObject::currentState(); }
  void setCurrentState(std::int32_t state) override { ORVHubObject::setCurrentState(state); }
  void setPersisted(bool persisted) override { ORVHubObject::setPersisted(persisted); }
  // Sets the state without a changed-data mark or a write (records being made).
  void setStateWithoutWrite(std::int32_t state) { storeCurrentState(state); }

  // --- Fields ----------------------------------------------------------------------------

  // The author's local user id (from the Hub first its Hub user id).
  std::optional<std::int64_t> authorID() const;
  void setAuthorID(std::optional<std::int64_t> id);
  // Seconds since 1970: fractional when made on the device, whole when read back.
  std::optional<double> dateNumber() const;
  void setDateNumber(std::optional<double> seconds);
  std::optional<std::string> message() const override;
  void setMessage(std::optional<std::string> text);
  // The rated place's catalogue id in its city map.
  std::optional<std::int64_t> orvane_id() const;
  void setOrvane_id(std::optional<std::int64_t> id);
  // The rated place's unique id: written, never read back.
  std::optional<std::int64_t> uniqueId() const;
  void setUniqueId(std::optional<std::int64_t> id);
  // The mark, 0 to 3.
  std::int64_t rating() const override;
  void setRating(std::int32_t mark);
  std::optional<double> price() const;
  void setPrice(std::optional<double> price);
  // The rated place's local id; in the push list the place's Hub id (0 for
  // agreements).
  std::optional<std::int64_t> mapObjId() const;
  void setMapObjId(std::optional<std::int64_t> id);
  // Agreements only: the Hub id of the rating agreed with.
  std::optional<std::int64_t> recommendationID() const;
  void setRecommendationID(std::optional<std::int64_t> id);
  std::optional<std::int64_t> lastUpdated() const override;
  void setLastUpdated(std::optional<std::int64_t> seconds) override;
  std::optional<std::string> languageDetected() const;
  void setLanguageDetected(std::optional<std::string> language) override;
  // Set on every rating read from a row; nothing on a new one until set.
  std::optional<bool> directRecommendation() const;
  void setDirectRecommendation(bool direct) override;
  // The place the rating was made for, when known: a place given by the
  // caller is held weakly while it lives (the place holds its ratings), one
  // the rating looked up itself is held.
  std::shared_ptr<ORVMapObject> entry() const;
  void setEntry(std::shared_ptr<ORVMapObject> place);
  // The e-mail recipients given at creation (or loaded by directToEmails).
  std::optional<std::vector<std::string>> directEmails() const;
  void setDirectEmails(std::optional<std::vector<std::string>> emails);

  // --- Derived values and lookups ----------------------------------------------------

  // The author: the one given, else the user cache's user of authorID, else
  // that user's row; kept once found. Null without authorID or row. Enters
  // the Hub queue the first time (unless the cache answers).
  std::shared_ptr<ORVHubUser> hubAuthor() const;
  void setAuthor(std::shared_ptr<ORVHubUser> author);
  std::shared_ptr<ORVHubUserRecord> author() const override;
  std::shared_ptr<ORVGuideUser> listAuthor() const override;
  // Seconds since 1970 of dateNumber as a 64-bit whole number.
  std::optional<std::int64_t> date() const;
  // The rating is an agreement (recommendationID is set).
  bool agreedRecommendation() const override;
  // The rating this agreement refers to, loaded once by its Hub id; null for
  // a rating that is no agreement or one whose rating is not stored. Enters
  // the Hub queue the first time.
  std::shared_ptr<ORVHubRatingRecord> agreedToRating() const;
  std::shared_ptr<ORVHubRecommendation> agreedToRecommendation() const override;
  // The e-mail addresses of every recipient row of the rating (read once;
  // nothing when it has none). Enters the Hub queue the first time.
  std::optional<std::vector<std::string>> directToEmails();
  // Replaces a Hub user id in authorID by that user's local id (nothing when
  // the device does not know the user). Enters the Hub queue.
  void changeHubIDToLocalID();
  // "<local id>, <text> <mark>", for logs.
  std::string description() const;
  // The rating as the push sends it (ids, state, date, language, agreement,
  // mark, price, place id as held and text).
  ORVHubSyncRating syncRating() const;

  // --- Persistence (on the Hub queue) ---------------------------------------------------

  // Deletes the rows of a rating the Hub reports deleted (state 2 with
  // deleteMode): kPersistDeleted. Stores the Hub id of an acknowledged
  // rating (deleteMode, both ids, lastDBCommand 0 or 5): kPersistHubIdOnly.
  // Otherwise inserts (kPersistInserted, learning the new local id, then the
  // e-mail recipients) or updates (kPersistUpdated) the row: an agreement is
  // found by (recommendationID, author), else a rating by its local id, else
  // by its Hub id; lastDBCommand 4 forces the insert. kPersistFailed when any
  // statement fails.
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override;
  // Loads the row of the local id, else of the Hub id, else the newest row.
  void refresh(base::Database& db) override;
  void setValuesFromResultSet(const base::ResultSet& row) override;
  // Loads the row's values; a record without author takes `author` (null:
  // the author stays unknown, a NULL author_id gives no author).
  void setValuesFromResultSetAuthor(const base::ResultSet& row,
                                    const std::shared_ptr<ORVHubUser>& author);
  // The rating's "hub.idx" entry (type kTypeRating) at its place's position,
  // looked up by mapObjId (enters the Hub queue), or with the place given.
  std::shared_ptr<QXIndexable> getIndexable() override;
  std::shared_ptr<QXIndexable> getIndexableWithPlace(const ORVGenericMapObject* place) const;

 private:
  struct Values {
    std::optional<std::int64_t> authorID;
    std::optional<double> dateNumber;
    std::optional<std::string> message;
    std::optional<std::int64_t> orvaneId;
    std::optional<std::int64_t> uniqueId;
    std::int32_t rating = 0;
    std::optional<double> price;
    std::optional<std::int64_t> mapObjId;
    std::optional<std::int64_t> recommendationID;
    std::optional<std::int64_t> lastUpdated;
    std::optional<std::string> languageDetected;
    std::optional<bool> directRecommendation;
    std::weak_ptr<ORVMapObject> entry;
    std::shared_ptr<ORVMapObject> ownedEntry;
    std::optional<std::vector<std::string>> directEmails;
    bool directEmailsInited = false;
    std::shared_ptr<ORVHubUser> author;
    std::shared_ptr<ORVHubRatingRecord> agreedRec;
    bool agreedRecLoaded = false;
  };

  Values values() const;
  int insert(base::Database& db, bool deleteMode, const Values& v);
  int update(base::Database& db, const Values& v);

  mutable base::Mutex mutex_;
  mutable Values values_ ORV_GUARDED_BY(mutex_);
};
