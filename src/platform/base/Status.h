#pragma once

#include <optional>
#include <string>
#include <utility>

namespace base {

// The outcome of an operation at a module or program boundary: success, or
// what failed and where, in words fit for a log line or a message.
class Status {
 public:
  Status() = default;
  static Status failure(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  // The failure's text; empty on success.
  const std::string& error() const {
    static const std::string none;
    return error_ ? *error_ : none;
  }

 private:
  explicit Status(std::string message) : error_(std::move(message)) {}
  std::optional<std::string> error_;
};

// A value, or the failure that kept it from being made.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to a result
  // A failure; a success without a value is taken as a failure too.
  Result(Status failure)  // NOLINT: so does a failure
      : status_(failure.ok() ? Status::failure("no value") : std::move(failure)) {}
  static Result failure(std::string message) { return Result(Status::failure(std::move(message))); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The value; only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  // The failure's text; empty on success.
  const std::string& error() const { return status_.error(); }
  const Status& status() const { return status_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace base
