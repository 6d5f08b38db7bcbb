#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gfx/Image.h"

// Photo libraries written for tests: albums as subfolders of a folder, each
// photo a picture of the given size (a diagonal colour gradient with a dark
// frame, so that thumbnails and cuts can be told apart in snapshots).
namespace phototest {

struct LibraryPhoto {
  std::string album;  // "Camera Roll" for the saved-photos album
  std::string file;   // ".jpg"/".jpeg" → JPEG, ".png" → PNG
  int width = 640;
  int height = 480;
  // JPEG properties (gfx::encodeJpeg's keys), e.g. an "Orientation" or "{GPS}".
  nlohmann::json properties = nlohmann::json::object();
};

// A test picture; `hue` 0..1 picks its colours.
gfx::Image testPicture(int width, int height, double hue = 0.0);
// Writes the photos under `folder`, creating the albums; modification times
// grow in list order (the first photo is the oldest).
void writePhotoLibrary(const std::string& folder, const std::vector<LibraryPhoto>& photos);

}  // namespace phototest
