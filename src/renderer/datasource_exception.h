#pragma once

#include <exception>
#include <string>

namespace orvane {

// A data source that cannot be built: a missing "file" parameter, a file that
// does not exist or a database that does not open.
class datasource_exception : public std::exception {
 public:
  explicit datasource_exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace orvane
