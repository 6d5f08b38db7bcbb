#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Checks that the account screens run on what the user typed before it goes
// to the Hub. Class operations only; main thread (the e-mail check shows an
// alert through the installed presenter).
class ORVInputTextUtil {
 public:
  ORVInputTextUtil() = delete;

  // Shows an alert: title, message (none here) and button titles.
  using AlertPresenter =
      std::function<void(const std::string& title, const std::optional<std::string>& message,
                         const std::vector<std::string>& buttons)>;

  // True when the text, trimmed of white space and line breaks at both ends,
  // is wholly an e-mail address (RFC 5322 atoms or a quoted local part, "@",
  // dotted domain labels or an address literal in square brackets). When
  // false, presents the alert "Please enter a valid email address to proceed."
  // (localised) with no message and the button "Ok".
  static bool checkEmailFormat(const std::string& text);
  // True for 8 to 20 UTF-16 code units.
  static bool checkPasswordStrength(const std::string& text);
  // Every text passes.
  static bool checkURLFormat(const std::string& text);

  // The e-mail pattern itself (an ICU regular expression).
  static const char* emailPattern();
  // The alert presenter (the view kit installs one; until then the alert is
  // only logged). Nothing restores the log-only presenter.
  static void setAlertPresenter(AlertPresenter presenter);
};
