#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVAddressEntry.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVPersonalList.h"
#include "places/ORVRatingRecord.h"

class ORVMap;
class ORVPlaceAttributesRecord;
class ORVWikiArticle;

// A place as the guide and the place screen know it: the generic place with
// detail fields loaded on demand, the house numbers of a road, and the user's
// content about it: the annotation (pinned, bookmarked), the attributes (note
// and pin colour), membership in personal lists and ratings. The records
// themselves, their storage and their sync belong to the subsystems behind
// ORVPlaceServices; this class makes them on first use, changes them in a
// fixed order and posts the change notifications:
//
//   "recChange"         no sender       after a rating was added or removed
//   "mapObjAttrChange"  the attributes  after the note or colour changed and the
//                       record          record is then not in sync; the colour
//                                       case is posted from a background queue
//   "listMapObjChange"  the place       after a list addition or removal
//
// Threads: the user-content operations are called on the main thread; the
// records they make read and write the Hub database inside its queue. Places
// live in std::shared_ptr.
class ORVMapObject : public ORVGenericMapObject {
 public:
  // Places not shown in search results are of this type.
  static constexpr std::int64_t kHiddenFromSearchTypeId = 1954;
  // The largest inflated house-number list accepted.
  static constexpr std::size_t kMaxAddressListBytes = 4 << 20;
  // Seconds between the last list change and the push it asks for.
  static constexpr double kStoreDelay = 5.0;

  using ORVGenericMapObject::ORVGenericMapObject;
  ~ORVMapObject() override;

  // --- Details ---------------------------------------------------------------

  // Loads the detail fields; the places of the map database and the add-on
  // database do, this class has none to load.
  virtual void loadDownloadedDetailData() {}
  // The offline article of the place in `map`'s article set; only places of
  // the map database have one (null here).
  virtual std::shared_ptr<ORVWikiArticle> getWikiArticleForMap(const ORVMap* map);
  bool downloadeddetaildata() const { return downloadeddetaildata_; }
  void setDownloadeddetaildata(bool loaded) { downloadeddetaildata_ = loaded; }
  // Each getter loads the details first.
  std::optional<std::string> phone();
  std::optional<std::string> website();
  std::optional<std::string> opening_hours();
  std::optional<std::string> address_1();
  std::optional<std::string> address_2();
  std::optional<std::string> wikipediaTitle();
  std::optional<std::string> wikipediaAbstract();
  std::optional<std::string> cuisine();
  std::optional<std::string> denomination();
  std::optional<std::string> operatorName();
  void setPhone(std::optional<std::string> v) { phone_ = std::move(v); }
  void setWebsite(std::optional<std::string> v) { website_ = std::move(v); }
  void setOpening_hours(std::optional<std::string> v) { openingHours_ = std::move(v); }
  void setAddress_1(std::optional<std::string> v) { address1_ = std::move(v); }
  void setAddress_2(std::optional<std::string> v) { address2_ = std::move(v); }
  void setWikipediaTitle(std::optional<std::string> v) { wikipediaTitle_ = std::move(v); }
  void setWikipediaAbstract(std::optional<std::string> v) { wikipediaAbstract_ = std::move(v); }
  void setCuisine(std::optional<std::string> v) { cuisine_ = std::move(v); }
  void setDenomination(std::optional<std::string> v) { denomination_ = std::move(v); }
  void setOperatorName(std::optional<std::string> v) { operatorName_ = std::move(v); }
  // The detail fields as they stand, without loading them: for writers that
  // run where the map database must not be read (inside the Hub database
  // queue), after the caller loaded what it wanted.
  struct DetailFields {
    std::optional<std::string> cuisine;
    std::optional<std::string> denomination;
    std::optional<std::string> operatorName;
    std::optional<std::string> phone;
    std::optional<std::string> website;
    std::optional<std::string> openingHours;
    std::optional<std::string> address1;
  };
  DetailFields detailFieldsAsLoaded() const;

  // Title and subtitle with the match markers of an index search. A search
  // leaves a highlighter with each place it answers, which makes them when
  // either is first read or set: a list of a hundred places pays only for the
  // highlights that are read. Any thread.
  const std::optional<std::string>& highlightedTitle() const;
  void setHighlightedTitle(std::optional<std::string> v);
  const std::optional<std::string>& highlightedSubTitle() const;
  void setHighlightedSubTitle(std::optional<std::string> v);
  // What a highlighter makes; a text it leaves empty keeps the place's own.
  struct Highlights {
    std::optional<std::string> title;
    std::optional<std::string> subTitle;
  };
  void setHighlighter(std::function<Highlights()> highlighter);

  // True when the type's name, or the name of its parent category, is the
  // localized text of "Road".
  bool isRoad() override;
  // True for places of kHiddenFromSearchTypeId; search results leave them out.
  bool isNotShownInSearchResult() const;
  std::int64_t sortOrder() const override { return 0; }
  virtual bool isBookingHotel() { return false; }

  // --- House numbers of a road -----------------------------------------------

  // The compressed house-number list of a road (zlib or gzip): a JSON array
  // of [house number text, latitude, longitude] items.
  const std::optional<std::string>& addressJSON() const { return addressJSON_; }
  void setAddressJSON(std::optional<std::string> data) { addressJSON_ = std::move(data); }
  // The house numbers, built once from addressJSON in its order; nothing
  // without addressJSON. Data that does not inflate within
  // kMaxAddressListBytes, or whose JSON is not an array of such items, gives
  // the empty list (logged).
  const std::optional<std::vector<ORVAddressEntry>>& addresses();

  // --- Annotation: pin and bookmark ----------------------------------------------

  // Made on first read (ORVUserContentRecords::annotationForMapObject, no
  // colour); null when no record can be made.
  std::shared_ptr<ORVPlaceAnnotationRecord> mapObjectAnnotation() override;
  void setMapObjectAnnotation(std::shared_ptr<ORVPlaceAnnotationRecord> annotation);
  // The annotation's flag.
  std::optional<bool> pinned() override;
  // Unpinning (false) first removes the place from every personal list,
  // unless the active user is new; then the annotation takes the value.
  void setPinned(std::optional<bool> pinned) override;

  // --- Attributes: note and pin colour ---------------------------------------------

  // Made on first read with the place's default colour (loads its row); null
  // when no record can be made.
  std::shared_ptr<ORVPlaceAttributesRecord> mapObjectAttributes();
  void setMapObjectAttributes(std::shared_ptr<ORVPlaceAttributesRecord> attributes);
  // Attaches an attributes record made without reading the database, unless
  // the place has one; it is made when first read (a search builds a hundred
  // places whose attributes are mostly never read).
  void initEmptyMapObjectAttribute();
  std::optional<std::string> note();
  // Sets the note; when the record is then not in sync, posts
  // "mapObjAttrChange" at once on this thread.
  void setNote(std::optional<std::string> note);
  // The attributes' pin colour.
  std::optional<ORVColor> color() override;
  // Sets the pin colour; when the record is then not in sync, posts
  // "mapObjAttrChange" from a task on the default-priority global queue.
  void setColor(std::optional<ORVColor> color) override;

  // --- Ratings -----------------------------------------------------------------

  // The language code of a text (the text detector's guess over the whole
  // text); nothing when it cannot tell.
  static std::optional<std::string> languageForString(const std::string& text);
  // Set by the query engines on a place whose ratings are still to be loaded.
  bool didNotLoadRecommendations() const { return didNotLoadRecommendations_; }
  void setDidNotLoadRecommendations(bool value) { didNotLoadRecommendations_ = value; }
  // The ratings, newest first; nothing when there are none. While
  // didNotLoadRecommendations is set, no ratings are held and the Hub is
  // enabled, they are loaded first: the rating cache's, else the Hub
  // database's; then the flag is cleared. With the Hub disabled nothing is
  // loaded and the flag stays.
  const std::optional<ORVRatingList>& recommendations();
  void setRecommendations(std::optional<ORVRatingList> ratings) {
    recommendations_ = std::move(ratings);
  }
  // Sets didNotLoadRecommendations and drops the ratings.
  void resetRecommendations();
  // Rates the place: a new rating by the active user (with the language of the
  // message, marked direct when addresses are given) goes first in
  // recommendations, is written and pushed; the user's rating count grows by
  // one; the rating cache learns it; "recChange" is posted. Null (and nothing
  // changed) when no rating can be made.
  std::shared_ptr<ORVRatingRecord> addRecommendationRatingDirectUserEmailAddresses(
      const std::optional<std::string>& message, std::int64_t rating,
      const std::optional<std::vector<std::string>>& directUserEmailAddresses);
  // Takes the rating out of recommendations (nothing when none remain),
  // writes it as deleted without its own delayed write, asks for a push,
  // lowers the user's rating count by one, updates the cache, posts "recChange".
  void removeRecommendation(const std::shared_ptr<ORVRatingRecord>& rating);
  // The cached ratings of featured users for the place, without those whose
  // Hub id is among the place's own ratings; nothing when the cache has none
  // or when none remain.
  std::optional<ORVRatingList> recommendationsWithFeaturableRecommendations();

  // --- Personal lists ----------------------------------------------------------

  // The lists that held the place when last asked, by list id.
  const ORVPersonalListsById& inLists() const { return inLists_; }
  void setInLists(ORVPersonalListsById lists) { inLists_ = std::move(lists); }
  // Ask the Hub for the place's lists again, then answer.
  bool isInList(const ORVPersonalList& list);
  std::size_t isInLists();
  // Adds the place (finding its local id first): the list counts one more; a
  // bookmark list marks the annotation bookmarked, another list schedules a
  // push (storeDataInHub); a user who is not new also pins the place; posts
  // "listMapObjChange".
  void addToList(ORVPersonalList& list);
  // The reverse, leaving the pin as it is.
  void removeFromList(ORVPersonalList& list);
  // Unless the active user is new: out of every list, unpinned, not
  // bookmarked. Posts "listMapObjChange" in every case.
  void removeFromAllLists();
  // Replaces a pending push request of this place by one kStoreDelay seconds
  // from now, on the calling thread's run loop (the main loop for a thread
  // without one).
  void storeDataInHub();
  // Asks the Hub for a push now.
  void pushToHub();

  // --- City and country ----------------------------------------------------------

  // The city-and-country texts from `map`: "<name>, <country>" and, for the
  // content languages de, fr, it and es, that language's text from the
  // map's localized names (a missing part is left out).
  void setLocalizedDescriptions(const ORVMap& map);

 protected:
  // A number of this place, unique in the process, for the keys of its
  // delayed tasks.
  std::uint64_t serial() const { return serial_; }

 private:
  // Finds the local id by the unique id, else by the map-database id, when
  // the place has none yet.
  void resolveLocalMapObjectId();
  bool activeUserIsNew();
  std::string storeKey() const;
  static std::uint64_t nextSerial();

  std::optional<std::string> phone_;
  std::optional<std::string> website_;
  std::optional<std::string> openingHours_;
  std::optional<std::string> address1_;
  std::optional<std::string> address2_;
  std::optional<std::string> wikipediaTitle_;
  std::optional<std::string> wikipediaAbstract_;
  std::optional<std::string> cuisine_;
  std::optional<std::string> denomination_;
  std::optional<std::string> operatorName_;
  bool didNotLoadRecommendations_ = false;
  std::optional<ORVRatingList> recommendations_;
  std::optional<std::vector<ORVAddressEntry>> addresses_;
  bool downloadeddetaildata_ = false;
  ORVPersonalListsById inLists_;
  std::shared_ptr<ORVPlaceAttributesRecord> mapObjectAttributes_;
  // Set by initEmptyMapObjectAttribute(): the first read makes an empty record.
  bool emptyAttributesPending_ = false;
  // Runs the pending highlighter, if any, once.
  void makeHighlights() const;
  mutable std::function<Highlights()> highlighter_;
  mutable std::optional<std::string> highlightedTitle_;
  mutable std::optional<std::string> highlightedSubTitle_;
  std::optional<std::string> addressJSON_;
  std::uint64_t serial_ = nextSerial();  // names this place's pending push request
};
