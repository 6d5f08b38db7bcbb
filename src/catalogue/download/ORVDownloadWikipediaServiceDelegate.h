#pragma once

#include <string>

// The download controller hears the outcome of an article download here.
// Main thread.
class ORVDownloadWikipediaServiceDelegate {
 public:
  virtual ~ORVDownloadWikipediaServiceDelegate() = default;
  virtual void wikipediaDownloadFailed(const std::string& message) = 0;
  virtual void wikipediaDownloadSuccessful() = 0;
};
