#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "uploader": the photo uploader over place --id of map --map, opened as a
// tap on the place screen's "Add Photo" opens it, over the photo library of
// --photos. With --pick ALBUM/FILE the album's grid is opened and that photo
// chosen; with --use the photo is then used and the place screen stores it.
// Prints the albums, the photo chosen with the preview's zoom and insets,
// and what was stored; writes the window as a PNG. Exit code 0; 1 when the
// map, the place, the album, the photo or the picture is missing or the
// photo was not stored; 2 for a bad --pick. Main thread, after the start-up
// set-up, the Hub services' installation and the opening of the maps.
int runUploaderScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
