#pragma once

#include <string>

// The download controller hears the outcome of a map download here.
// Main thread.
class ORVDownloadMapServiceDelegate {
 public:
  virtual ~ORVDownloadMapServiceDelegate() = default;
  // The map could not be downloaded or installed (a localised message).
  virtual void mapDownloadFailed(const std::string& message) = 0;
  // The map is installed, registered in the local maps list and in the pool.
  virtual void mapDownloadSuccessful() = 0;
};
