/*
 * Builds a contributed place on top of the add-on place: the hotel values go to the base class,
 * and only the author id is kept here.
 */
#include "places/ORVPublicUserMapObject.h"

#include "platform/base/Log.h"

ORVPublicUserMapObject::ORVPublicUserMapObject(const HotelValues& values,
                                               std::optional<std::int64_t> localMapObjectId,
                                               std::optional<std::int64_t> authorId,
                                               std::optional<bool>)
    : ORVAddonPublicMapObject(values), authorId_(authorId) {
  // The local id is stored by a base class, so it is set in the body, after that base is built.
  setLocalMapObjectId(localMapObjectId);
}

ORVPublicUserMapObject::~ORVPublicUserMapObject() = default;

std::shared_ptr<ORVHubUser> ORVPublicUserMapObject::author() const {
  base::logError("places") << "ORVPublicUserMapObject::author -> Not implemented yet please "
                              "contact support!!";
  return nullptr;
}
