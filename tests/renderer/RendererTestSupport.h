#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "renderer/renderer_caches.h"
#include "renderer/renderer_globals.h"

namespace renderertest {

// Collects every log line written while it lives (and keeps them off the
// console).
class LogLines {
 public:
  LogLines()
      : capture_([this](base::LogLevel, const std::string&, const std::string& line) {
          lines_.push_back(line);
        }) {}
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

 private:
  std::vector<std::string> lines_;
  base::LogCapture capture_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts the renderer's process-wide state back to its start, so that every
// test begins alike and leaves nothing behind.
inline void resetRendererState() {
  orvane::resetRendererGlobalsForTesting();
  orvane::ruleGroupCache().clear();
  orvane::rulesMapCache().clear();
}

}  // namespace renderertest
