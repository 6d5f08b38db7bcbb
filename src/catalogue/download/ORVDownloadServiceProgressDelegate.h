#pragma once

#include <string>

// Shows the progress of an ORVDownloadService (the download controller).
// Main thread.
class ORVDownloadServiceProgressDelegate {
 public:
  virtual ~ORVDownloadServiceProgressDelegate() = default;

  // The transferred fraction, 0 to 1.
  virtual void setDownloadProgress(float progress) = 0;
  // A line such as "12.3MB of 45.6MB - remaining 01:05", "unpacking ..." or
  // "unpacking: 40%". Optional: the default ignores it.
  virtual void setDownloadProgressText(const std::string& text) { (void)text; }
};
