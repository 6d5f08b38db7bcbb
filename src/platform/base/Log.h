#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace base {

enum class LogLevel { Debug, Info, Warning, Error };

// Writes one line to standard error: "<level> [<component>] <message>".
// Newlines inside the message are replaced so that every entry stays one line.
// Any thread.
void log(LogLevel level, std::string_view component, std::string_view message);

// Lines below this level are dropped (default Info; Debug with ORV_LOG_DEBUG=1 set by tools).
void setMinimumLogLevel(LogLevel level);

// Streams a single log line, written when the object is destroyed:
//   base::LogLine(base::LogLevel::Error, "tilecache") << "cannot open " << path;
class LogLine {
 public:
  LogLine(LogLevel level, std::string_view component);
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  template <typename T>
  LogLine& operator<<(const T& value) {
    stream_ << value;
    return *this;
  }

 private:
  LogLevel level_;
  std::string component_;
  std::ostringstream stream_;
};

inline LogLine logError(std::string_view component) {
  return LogLine(LogLevel::Error, component);
}
inline LogLine logWarning(std::string_view component) {
  return LogLine(LogLevel::Warning, component);
}
inline LogLine logInfo(std::string_view component) {
  return LogLine(LogLevel::Info, component);
}
inline LogLine logDebug(std::string_view component) {
  return LogLine(LogLevel::Debug, component);
}

// Test seam: while alive, every line (of any level) is also handed to the sink.
// Only one capture at a time; any thread may log while it is installed.
class LogCapture {
 public:
  using Sink = std::function<void(LogLevel, const std::string& component, const std::string& line)>;
  explicit LogCapture(Sink sink, bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace base
