#pragma once

#include <exception>
#include <string>

namespace orvane {

// A style or font configuration the renderer cannot draw with (for example a
// label face that no font provides). The render entry reports it as result 2.
class config_error : public std::exception {
 public:
  explicit config_error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace orvane
