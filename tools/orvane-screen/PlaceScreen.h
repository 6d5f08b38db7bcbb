#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvtools {

// Opens the place screen of place `placeId` of installed map `mapId` as a
// tap on its marker does (over the map screen: pushed on a phone, in the
// popover on a tablet), with `note` typed into the open note editor when
// given; prints the section model and writes the window as a PNG. The maps
// must be open. Exit code: 0, or 1 when the map, the place or the picture
// is missing. Main thread.
int showPlaceScreen(std::int64_t mapId, std::int64_t placeId,
                    const std::optional<std::string>& note, const std::string& out);

}  // namespace orvtools
