/*
 * Collects log lines in a list guarded by a mutex and hands out copies, so a test can go through
 * them while other threads still log.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Mutex.h"
#include "platform/base/ThreadAnnotations.h"

namespace apptest {

// The lines logged while it lives, from any thread.
class LoggedLines {
 public:
  LoggedLines()
      : capture_([this](base::LogLevel, const std::string&, const std::string& line) {
          base::MutexLock lock(mutex_);
          lines_.push_back(line);
        }) {}
  std::vector<std::string> lines() const {
    base::MutexLock lock(mutex_);
    return lines_;
  }
  // The lines that hold `text`.
  std::vector<std::string> containing(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : lines()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  mutable base::Mutex mutex_;
  std::vector<std::string> lines_ ORV_GUARDED_BY(mutex_);
  // Must stay the last member: it is built after the mutex and the list its callback uses, and
  // destroyed before them.
  base::LogCapture capture_;
};

}  // namespace apptest
