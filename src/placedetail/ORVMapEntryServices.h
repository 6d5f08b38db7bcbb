#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/device/Location.h"

class ORVDataCollectionMapObject;
class ORVDataCollectionRecommendation;
class ORVGenericMapObject;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
class ORVRatingRecord;
namespace ui {
class TableView;
class TableViewCell;
class ViewController;
}  // namespace ui

// The ratings module's part of the place screen: the rating row, the rating
// detail screen and the rating screen, and what the screen reads of a rating
// to size its row and to describe the tap. Without one the place screen
// shows no rating rows and no rate button. Main thread.
class ORVPlaceRatingViews {
 public:
  virtual ~ORVPlaceRatingViews() = default;
  // An ORVRatingTableViewCell filled with the rating (reuse identifier "c5").
  virtual std::shared_ptr<ui::TableViewCell> ratingCell(
      ui::TableView& table, const std::shared_ptr<ORVRatingRecord>& rating) = 0;
  // The rating has a text, or agrees with a rating that has one.
  virtual bool hasMessage(const ORVRatingRecord& rating) = 0;
  // The active user follows the rating's author.
  virtual bool authorFollowed(const ORVRatingRecord& rating) = 0;
  // The "Rating Detail" screen of the rating of `place`.
  virtual std::shared_ptr<ui::ViewController> ratingDetailScreen(
      const std::shared_ptr<ORVRatingRecord>& rating,
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) = 0;
  // The "Rate" screen of `place`.
  virtual std::shared_ptr<ui::ViewController> writeRecommendationScreen(
      const std::shared_ptr<ORVGenericMapObject>& place) = 0;
};

// The list-membership screen of one place ("Add To List" mode), from the
// saved places and lists screens. Without one, the lists button of a place
// on two or more lists does nothing. Main thread.
class ORVPlaceListScreens {
 public:
  virtual ~ORVPlaceListScreens() = default;
  virtual std::shared_ptr<ui::ViewController> manageListScreen(
      const std::shared_ptr<ORVMapObject>& place,
      const std::weak_ptr<ORVMapViewPresentationDelegate>& presentation) = 0;
};

// The tours partner's page of a place. Without one no place has a ticket row.
// Main thread.
class ORVToursPartnerLinks {
 public:
  virtual ~ORVToursPartnerLinks() = default;
  // The partner's page for the place of this unique id, or nothing.
  virtual std::optional<std::string> urlForPOI(std::optional<std::int64_t> uniqueId) = 0;
};

// The hotel booking manager as the place screen uses it: the current hotel
// availability search and where the next booking link is opened from.
// Without one there is no search, and links carry the opening source the
// screen chose. Main thread.
class ORVPlaceBookingManager {
 public:
  virtual ~ORVPlaceBookingManager() = default;
  // A hotel availability search was made (its parameters are held).
  virtual bool hasSearchParameters() = 0;
  // The link followed by the stay dates of the current search when it has
  // both dates and does not start in the past; else the link unchanged.
  virtual std::string updateBookingURL(const std::string& link, bool useHotelSearchData) = 0;
};

// What the place screen uses of the modules around it that are built
// elsewhere, each optional, and the analytics sinks. The program installs
// the analytics of ORVAnalytics and the usage records' store by default;
// tests install recorders. Main thread.
struct ORVMapEntryServices {
  std::shared_ptr<ORVPlaceRatingViews> ratings;
  std::shared_ptr<ORVPlaceListScreens> lists;
  std::shared_ptr<ORVToursPartnerLinks> toursPartner;
  std::shared_ptr<ORVPlaceBookingManager> booking;
  // A web event: category, action, label (or none) and value (-1: none).
  std::function<void(const std::string&, const std::string&, const std::optional<std::string>&,
                     std::int64_t)>
      trackWebEvent;
  // An event-analytics event at a location (or none) with its properties.
  std::function<void(const std::string&, const std::optional<device::Location>&,
                     const nlohmann::json&)>
      trackEvent;
  std::function<void(const std::string&)> trackPageView;
  // Stores a usage record in the background.
  std::function<void(const std::shared_ptr<ORVDataCollectionRecommendation>&)>
      storeRecommendationRecord;

  // The services in force (a copy).
  static ORVMapEntryServices current();
  // Replaces the services; an empty analytics or store member keeps its
  // default (ORVAnalytics' shared facade, the Hub's background write).
  static void install(ORVMapEntryServices services);
  // Back to the defaults: no neighbours.
  static void reset();
};
