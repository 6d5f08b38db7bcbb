/*
 * Gives the answers of the user reads empty default bodies, so that a receiver overrides just the
 * ones it asked for and the others, failed reads included, pass without effect.
 */
#include "hub/ORVHubUserRequestDelegate.h"

#include <nlohmann/json.hpp>

void ORVHubUserRequestDelegate::userRetrieved(const ORVHubUsers&, bool, std::int32_t) {}
void ORVHubUserRequestDelegate::followersRetrieved(const ORVHubUsers&, bool, std::int32_t) {}
void ORVHubUserRequestDelegate::followingRetrieved(const ORVHubUsers&, bool, std::int32_t) {}
// Carries neither a success flag nor an error code, so the list is all a receiver gets.
void ORVHubUserRequestDelegate::followingRetrievedFromDB(
    const std::vector<std::shared_ptr<ORVHubUser>>&) {}
void ORVHubUserRequestDelegate::locationsWithRatingsRetrieved(const nlohmann::json&, bool,
                                                              std::int32_t) {}
void ORVHubUserRequestDelegate::ratingsRetrieved(bool, std::int32_t) {}
void ORVHubUserRequestDelegate::userProfileRetrieved(const std::shared_ptr<ORVHubUser>&, bool,
                                                     std::int32_t) {}
