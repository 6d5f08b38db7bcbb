#include "app/ORVProgramBooking.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "booking/ORVGetYourGuideLinks.h"
#include "booking/ORVHotelBookingLinkBuilder.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "booking/screens/ORVSearchHotelTableViewController.h"
#include "catalogue/model/ORVMap.h"
#include "guide/ORVGuideServices.h"
#include "placedetail/ORVMapEntryServices.h"
#include "places/ORVPlaceServices.h"
#include "ratings/discovery/ORVGetYourGuideUtil.h"

namespace {

// The place screen's view of the shared hotel search.
class ProgramPlaceBooking final : public ORVPlaceBookingManager {
 public:
  bool hasSearchParameters() override {
    return ORVHotelBookingSearchManager::sharedInstance()->searchParameters().has_value();
  }
  std::string updateBookingURL(const std::string& link, bool useHotelSearchData) override {
    return ORVHotelBookingLinkBuilder::sharedInstance()->updateBookingURL(link, useHotelSearchData);
  }
};

// A place's ticket page at the tours partner.
class ProgramToursPartnerLinks final : public ORVToursPartnerLinks {
 public:
  std::optional<std::string> urlForPOI(std::optional<std::int64_t> uniqueId) override {
    return ORVGetYourGuideLinks::urlForPOI(uniqueId);
  }
};

// The tours partner's page of a city map for the discovery screens.
class ProgramMapToursLink final : public ORVGetYourGuideUtil {
 public:
  std::optional<std::string> gygURLForMapWithReferringViewIdent(
      const ORVMap& map, const std::string& referrer) override {
    // Reading the centre may load the map's bounds into the shared map
    // object; the caller holds it, only this view of it is const.
    return ORVGetYourGuideLinks::gygURLForMapWithReferringViewIdent(const_cast<ORVMap&>(map),
                                                                    referrer);
  }
  bool hasPartner() override { return ORVGetYourGuideLinks::hasPartner(); }
};

}  // namespace

std::shared_ptr<ORVHotelBookingManager> ORVProgramBooking::hotelBookingManager() {
  return ORVHotelBookingSearchManager::sharedInstance();
}

std::shared_ptr<ORVHotelBookingLinks> ORVProgramBooking::bookingLinks() {
  return ORVHotelBookingLinkBuilder::sharedInstance();
}

std::shared_ptr<ORVPlaceBookingManager> ORVProgramBooking::placeBooking() {
  return std::make_shared<ProgramPlaceBooking>();
}

std::shared_ptr<ORVToursPartnerLinks> ORVProgramBooking::toursPartnerLinks() {
  return std::make_shared<ProgramToursPartnerLinks>();
}

std::shared_ptr<ORVGetYourGuideUtil> ORVProgramBooking::mapToursLink() {
  return std::make_shared<ProgramMapToursLink>();
}

std::string ORVProgramBooking::partnerDisplayName() {
  return ORVHotelBookingLinkBuilder::partnerDisplayName().value_or("");
}

void ORVProgramBooking::resetHotelSearch() {
  ORVHotelBookingSearchManager::sharedInstance()->resetSearchParameters();
}
