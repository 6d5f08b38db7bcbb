#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "places/ORVAddonPublicMapObject.h"

class ORVHubUser;

// A public place contributed by a user, kept by the Hub layer: a hotel-like
// add-on place with the local Hub id of its row and the Hub id of the user
// who contributed it.
class ORVPublicUserMapObject : public ORVAddonPublicMapObject {
 public:
  // The add-on place's values, then the local id and the author; the
  // deletion flag is given but not stored (the Hub sets it apart).
  ORVPublicUserMapObject(const HotelValues& values, std::optional<std::int64_t> localMapObjectId,
                         std::optional<std::int64_t> authorId, std::optional<bool> osmDeleted);
  ~ORVPublicUserMapObject() override;

  const std::optional<std::int64_t>& authorId() const { return authorId_; }
  void setAuthorId(std::optional<std::int64_t> id) { authorId_ = id; }
  // Not available for contributed places: null, logged.
  std::shared_ptr<ORVHubUser> author() const;
  const std::optional<bool>& osmDeleted() const { return osmDeleted_; }
  void setOsmDeleted(std::optional<bool> deleted) { osmDeleted_ = deleted; }
  // The change set of the contribution; never filled yet (null).
  const nlohmann::json& osmChangeset() const { return osmChangeset_; }

 private:
  std::optional<std::int64_t> authorId_;
  std::optional<bool> osmDeleted_;
  nlohmann::json osmChangeset_;
};
