#pragma once

#include <stdexcept>
#include <string>

// A configuration error: the program was started in a way it cannot run
// (an edition without configuration, a missing application package). Raised,
// never caught inside the shell; the program's main() turns it into a logged
// line and a failed exit (base::runMain).
class ORVConfigurationError : public std::runtime_error {
 public:
  // `name` is the error's short name ("appType"), `reason` its text.
  ORVConfigurationError(std::string name, const std::string& reason)
      : std::runtime_error(reason), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
