#include "hub/multidevice/HubStandProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

namespace multidevice {
namespace {

constexpr std::size_t kKeptLines = 200;
// The program under the sanitizers on a busy machine.
constexpr auto kStartTimeout = std::chrono::seconds(60);

}  // namespace

HubStandProcess::HubStandProcess(std::string databasePath, std::string errorsPath)
    : databasePath_(std::move(databasePath)), errorsPath_(std::move(errorsPath)) {}

HubStandProcess::~HubStandProcess() {
  child_.kill();
  joinReader();
}

std::string HubStandProcess::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool HubStandProcess::start(std::string& error) {
  if (child_.running()) return true;
  // On the first start port_ is 0, which asks for a free port, so a failure then gets no second
  // try.
  if (startOn(port_, error)) return true;
  // The port of the last run may have gone to another program.
  return port_ != 0 && startOn(0, error);
}

bool HubStandProcess::startOn(int port, std::string& error) {
  // A program that ended by itself leaves its reader joinable, and assigning a new thread over a
  // joinable one would terminate the test.
  joinReader();
  {
    std::lock_guard<std::mutex> lock(linesMutex_);
    address_.clear();
    ended_ = false;
  }
  if (!child_.start("orvane-hubstand", {"--db", databasePath_, "--port", std::to_string(port)},
                    errorsPath_, true)) {
    error = "orvane-hubstand could not be started";
    return false;
  }
  const int descriptor = child_.outputDescriptor();
  reader_ = std::thread([this, descriptor] { readOutput(descriptor); });
  std::string address;
  {
    std::unique_lock<std::mutex> lock(linesMutex_);
    // Waiting for ended_ too lets a program that exits early fail at once instead of after the
    // full timeout.
    linesChanged_.wait_for(lock, kStartTimeout, [&] { return !address_.empty() || ended_; });
    address = address_;
  }
  const std::string prefix = "hub: http://127.0.0.1:";
  if (address.rfind(prefix, 0) != 0) {
    child_.kill();
    joinReader();
    error = "orvane-hubstand did not come up (exit " + std::to_string(child_.exitStatus()) +
            "); its first line: \"" + address + "\"";
    return false;
  }
  port_ = std::atoi(address.c_str() + prefix.size());
  return true;
}

void HubStandProcess::kill() {
  child_.kill();
  joinReader();
}

int HubStandProcess::stop() {
  if (!child_.running()) return child_.exitStatus();
  ::kill(child_.pid(), SIGTERM);
  if (!child_.waitFor(kStartTimeout)) {
    child_.kill();
    joinReader();
    return -1;
  }
  joinReader();
  return child_.exitStatus();
}

std::string HubStandProcess::recentLines() const {
  std::lock_guard<std::mutex> lock(linesMutex_);
  std::string text;
  for (const auto& line : lines_) text += "  " + line + "\n";
  return text;
}

void HubStandProcess::readOutput(int descriptor) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t end = 0;
    // A read may end inside a line: after "ab\ncd", "ab" is stored and "cd" waits for the next
    // read.
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard<std::mutex> lock(linesMutex_);
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (address_.empty()) address_ = line;
      lines_.push_back(std::move(line));
      if (lines_.size() > kKeptLines) lines_.pop_front();
      linesChanged_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(linesMutex_);
  ended_ = true;
  linesChanged_.notify_all();
}

void HubStandProcess::joinReader() {
  if (reader_.joinable()) reader_.join();
}

}  // namespace multidevice
