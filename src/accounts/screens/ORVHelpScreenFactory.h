#pragma once

#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// Makes the help screen that shows one of the package's help files (the
// terms and conditions, the privacy policy) under a title. The settings
// feature installs the real one; without it the login screens log a line and
// open nothing. Main thread.
class ORVHelpScreenFactory {
 public:
  virtual ~ORVHelpScreenFactory() = default;

  // The installed factory, or null.
  static std::shared_ptr<ORVHelpScreenFactory> shared();
  static void install(std::shared_ptr<ORVHelpScreenFactory> factory);

  // A help screen for the help file `helpFile` ("TermsAndConditions",
  // "PrivacyPolicy") with the title; null when it cannot be made.
  virtual std::shared_ptr<ui::ViewController> helpScreen(const std::string& helpFile,
                                                         const std::string& title) = 0;
};
