/*
 * Turns messages into single lines on standard error. A LogLine gathers its text in a stream and
 * passes it to log() when destroyed; log() flattens line breaks, hands the line to a capture's
 * sink if there is one, then prints or drops it. One mutex guards the sink and keeps threads'
 * lines apart.
 */
#include "platform/base/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/base/Mutex.h"

namespace base {
namespace {

base::Mutex& logMutex() {
  static base::Mutex m;
  return m;
}
std::atomic<int> minimumLevel{static_cast<int>(LogLevel::Info)};
LogCapture::Sink* captureSink ORV_GUARDED_BY(logMutex()) = nullptr;
bool captureSilences ORV_GUARDED_BY(logMutex()) = false;

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void setMinimumLogLevel(LogLevel level) {
  minimumLevel = static_cast<int>(level);
}

void log(LogLevel level, std::string_view component, std::string_view message) {
  std::string line(message);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  base::LockGuard lock(logMutex());
  // Comes before the level check, so a capture also sees debug lines that would not be printed.
  if (captureSink) (*captureSink)(level, std::string(component), line);
  if (static_cast<int>(level) < minimumLevel.load() || (captureSink && captureSilences)) return;
  std::fprintf(stderr, "%s [%.*s] %s\n", levelName(level), static_cast<int>(component.size()),
               component.data(), line.c_str());
}

LogLine::LogLine(LogLevel level, std::string_view component)
    : level_(level), component_(component) {}

LogLine::~LogLine() {
  log(level_, component_, stream_.str());
}

LogCapture::LogCapture(Sink sink, bool silence) {
  base::LockGuard lock(logMutex());
  captureSink = new Sink(std::move(sink));
  captureSilences = silence;
}

LogCapture::~LogCapture() {
  // Waits for a sink call in progress, which runs under this mutex, before the sink is deleted.
  base::LockGuard lock(logMutex());
  delete captureSink;
  captureSink = nullptr;
  captureSilences = false;
}

}  // namespace base
