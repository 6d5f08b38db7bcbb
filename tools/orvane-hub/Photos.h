#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "photo FILE" with --map ID and --id N; "photos" with --map ID and --id N;
// "photo-like FILE"; "photo-delete FILE".
bool isPhotosCommand(const std::vector<std::string>& words);
bool photosCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
// Stores the picture FILE (PNG or JPEG; a JPEG's metadata goes with it) as a
// photo of place N of the installed map ID, as the place screen does, then
// prints the two files written with their sizes and the large one's
// metadata, and the photo's row. 0 stored, 1 the file, map or place is not
// there or the photo could not be stored.
// "photos" asks the Hub for the place's photos (stored and indexed as the
// place screen does), then prints the place's photos in their order, each
// with its state, Hub id, likes, author and the copies kept; 1 when the
// place is not there or the Hub's list failed (the stored photos are printed
// all the same).
// "photo-like FILE" likes the photo of that file name and "photo-delete
// FILE" deletes the own photo, as the viewer does; the next sync sends them.
// 1 when there is no such photo (or it is deleted already, or not the user's
// own for a deletion).
int runPhotosCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
