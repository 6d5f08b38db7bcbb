#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the Hub says about a place's photos without listing them: how many
// there are and the address of a preview.
struct ORVHubPoiImageCount {
  std::optional<std::int64_t> imageCount;
  std::optional<std::string> previewURL;
};
