#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ORVGenericMapObject;
class ORVMapEntryViewController;
namespace ui {
class Window;
}

namespace orvtools {

// Opens the place screen of place `placeId` of installed map `mapId` as a
// tap on its marker does (over the map screen: pushed on a phone, in the
// popover on a tablet), with `note` typed into the open note editor when
// given; prints the section model and writes the window as a PNG. The maps
// must be open. Exit code: 0, or 1 when the map, the place or the picture
// is missing. Main thread.
int showPlaceScreen(std::int64_t mapId, std::int64_t placeId,
                    const std::optional<std::string>& note, const std::string& out);

// What to do with a place screen once it is open; returns the exit code.
using PlaceScreenAction = std::function<int(ORVMapEntryViewController& screen, ui::Window& window,
                                            const std::shared_ptr<ORVGenericMapObject>& place)>;
// Opens the place screen as showPlaceScreen does and runs `action` on it.
// Exit code: the action's, or 1 when the map or the place is missing or the
// screen does not open. Main thread.
int withPlaceScreen(std::int64_t mapId, std::int64_t placeId, const PlaceScreenAction& action);

}  // namespace orvtools
