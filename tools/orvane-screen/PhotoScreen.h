#pragma once

#include <string>

#include "platform/base/CommandLine.h"

namespace orvscreen {

// "photo": the full-screen viewer of the stored place photo named by --file
// (its file name in the photo index of the storage's Hub store), presented
// as the place screen presents it, with the large copy loaded (or the
// placeholder when it can be neither read nor downloaded); with --zoom S the
// photo is zoomed to scale S and the bars have moved. Prints the author, the
// place, the date, the action button and the zoom range, and writes the
// window as a PNG. Exit code 0; 1 when the photo is unknown or the picture
// cannot be written; 2 for a bad --zoom. Main thread, after the start-up
// set-up and the Hub services' installation.
int runPhotoScreen(const base::CommandLine& args, const std::string& out);

}  // namespace orvscreen
