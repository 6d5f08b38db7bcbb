#pragma once

#include <string>
#include <utility>

namespace citygen {

// The outcome of a writer or reader: success, or what failed and where.
class Status {
 public:
  Status() = default;
  static Status failure(std::string message) { return Status(std::move(message)); }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  explicit Status(std::string message) : error_(std::move(message)) {}
  std::string error_;
};

}  // namespace citygen
