#pragma once

#include <string>

namespace orvane {

// An error of style loading that is deliberately not a std::exception: a
// missing style data source while a rule's symbolizers load, or an add-on
// feature selection that cannot be prepared. The render entry reports
// standard errors as result codes and lets this one pass to its caller (the
// tile source), which catches everything.
class style_error {
 public:
  explicit style_error(std::string message);
  const char* what() const noexcept { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace orvane
