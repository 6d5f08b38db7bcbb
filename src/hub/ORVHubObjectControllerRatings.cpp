// The data facade's rating reads: the places a user rated, by city, and a
// user's ratings of one city; the local id of a cached place by its Hub id;
// the rating a mailed link opens.
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub/ORVHubAccountServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVMapObjectFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Log.h"
#include "shell/ORVDeviceInformationSingleton.h"

namespace {

// Answers rating reads either from the local store or from the Hub, depending on whose ratings are
// asked for. The asynchronous reads note their receiver with fillSlot, do the work on worker_ and
// come back through onMainThread, where takeReceiver gets the request number and hands out the
// receiver. Both reads use the one slot ratingsDelegate_. The lookup of a local place id is a
// plain synchronous query.
constexpr const char* kFacadeRatingsLog = "hub";

std::int32_t ratingsErrorCode(const ORVHubResponse& response) {
  return static_cast<std::int32_t>(response.errorCode().value_or(0));
}

// The user's ratings are kept in the store: the device's own user and the
// users it follows.
bool ratingsAreLocal(ORVHubUser& user) {
  return user.mainUser() || user.following();
}

}  // namespace

std::optional<std::int64_t> ORVHubObjectController::getLocalMapIdFromHubID(
    std::optional<std::int64_t> hubId) {
  if (!hubId) return std::nullopt;
  // Filled by the block through a reference, so this relies on inDatabase having run the block
  // before it returns. It stays empty when no row has the Hub id.
  std::optional<std::int64_t> localId;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    localId = db.queryInt64("select Local_MapObj_ID as id from MapObject where Hub_MapObj_ID=?",
                            {*hubId});
  });
  return localId;
}

nlohmann::json ORVHubObjectController::placesWithRatingsFromStore(const ORVHubUser& user) {
  nlohmann::json places = nlohmann::json::array();
  for (const auto& [city, count] :
       ORVMapObjectFactory::sharedInstance()->citiesAndRatingCount(user)) {
    // One object per city, for example {"c": 3, "locationDescriptionGlobal": "Rome"} for three
    // ratings in Rome.
    places.push_back({{"c", count}, {"locationDescriptionGlobal", city}});
  }
  return {{"places", std::move(places)}};
}

void ORVHubObjectController::getPlacesWithRatingsOfUser(
    const std::shared_ptr<ORVHubUser>& user,
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  const std::uint64_t request = fillSlot(&ORVHubObjectController::ratingsDelegate_, receiver);
  worker_.async([this, user, request] {
    ORVHubResponse response;
    nlohmann::json places;
    if (ratingsAreLocal(*user)) {
      // Answered from the store: no response, so success NO and code 0 with
      // the cities.
      places = placesWithRatingsFromStore(*user);
    } else {
      response = ORVHubRecommendationController::getPlacesWithRecommendationForUser(*user);
      if (response.userIsBlockedOrDeleted()) {
        handleBlockedorDeletedUser(response);
        // The receiver gets no callback here: the account is being logged out, and
        // handleBlockedorDeletedUser does the telling.
        return;
      }
      if (response.success()) {
        places = response.hubResponseObject();
      } else {
        // places stays a null JSON value on this path; the receiver is still called, with success
        // false and the response's code.
        handleResponse(response);
      }
    }
    onMainThread([request, places = std::move(places),
                  response = std::move(response)](ORVHubObjectController& facade) {
      if (const auto to =
              facade.takeReceiver(&ORVHubObjectController::ratingsDelegate_, request, true)) {
        to->locationsWithRatingsRetrieved(places, response.success(), ratingsErrorCode(response));
      }
    });
  });
}

void ORVHubObjectController::getUserRatings(
    const std::shared_ptr<ORVHubUser>& user, const std::string& place,
    const std::shared_ptr<ORVHubUserRequestDelegate>& receiver) {
  if (ratingsAreLocal(*user)) {
    // Called directly on the caller's thread, before this method returns, and without touching the
    // slot. The receiver is told only that the ratings are available, since they are in the store
    // already.
    if (receiver) receiver->ratingsRetrieved(true, 0);
    return;
  }
  const std::uint64_t request = fillSlot(&ORVHubObjectController::ratingsDelegate_, receiver);
  worker_.async([this, user, place, request] {
    ORVHubResponse response =
        ORVHubRecommendationController::getRecommendationForUser(*user, place);
    if (response.userIsBlockedOrDeleted()) {
      handleBlockedorDeletedUser(response);
      return;
    }
    // A failure does not end the request: the receiver still gets its callback, with the error
    // code.
    if (!response.success()) handleResponse(response);
    onMainThread([request, response = std::move(response)](ORVHubObjectController& facade) {
      if (const auto to =
              facade.takeReceiver(&ORVHubObjectController::ratingsDelegate_, request, true)) {
        to->ratingsRetrieved(response.success(), ratingsErrorCode(response));
      }
    });
  });
}
