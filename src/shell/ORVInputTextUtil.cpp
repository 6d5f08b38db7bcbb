/*
 * Checks typed account data with ICU and tells the user when an e-mail address is refused. The
 * e-mail check trims the text, matches the whole of it against a pattern compiled once per
 * process, and passes a failure to the presenter in a process-wide slot, or to the log while none
 * is installed. The password check looks at length alone, and the URL check accepts whatever it is
 * given.
 */
#include "shell/ORVInputTextUtil.h"

#include <memory>
#include <utility>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/base/Log.h"
#include "platform/base/ServiceSlot.h"
#include "shell/ORVLocalization.h"

namespace {

// The widely published RFC 5322 address pattern, letters of both cases. In
// the tag of an address literal the published pattern's range \x53-\x7f
// (a typo for \x5d) would let "[", "\" and "]" through unescaped; those three
// are left out here, as the address grammar requires.
constexpr const char* kEmailPattern =
    R"((?:[a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+)*|)"
    R"("(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))"
    R"(@(?:(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\.)+[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?)"
    R"(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)"
    R"(|[a-zA-Z0-9-]*[a-zA-Z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x5e-\x7f])"
    R"(|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))";

// Built on first use, so installing a presenter does not depend on the order of static
// initialisation.
base::ServiceSlot<ORVInputTextUtil::AlertPresenter>& presenterSlot() {
  static base::ServiceSlot<ORVInputTextUtil::AlertPresenter> presenter;
  return presenter;
}

// A failed compile is logged once and its null is kept, so every later e-mail check then reports
// the address as invalid.
const icu::RegexPattern* emailRegex() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(kEmailPattern), 0u, parseError, status));
    if (U_FAILURE(status)) {
      base::logError("input") << "the e-mail pattern does not compile: " << u_errorName(status)
                              << " at offset " << parseError.offset;
      p.reset();
    }
    return p;
  }();
  return pattern.get();
}

// White space and line breaks at both ends removed.
icu::UnicodeString trimmed(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    int32_t previous = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(previous))) break;
    end = previous;
  }
  return icu::UnicodeString(text, start, end - start);
}

void presentAlert(const std::string& title) {
  const ORVInputTextUtil::AlertPresenter presenter = presenterSlot().get();
  if (presenter) {
    presenter(title, std::nullopt, {"Ok"});
  } else {
    base::logInfo("input") << "alert: " << title;
  }
}

}  // namespace

const char* ORVInputTextUtil::emailPattern() {
  return kEmailPattern;
}

bool ORVInputTextUtil::checkEmailFormat(const std::string& text) {
  bool valid = false;
  if (const icu::RegexPattern* pattern = emailRegex()) {
    icu::UnicodeString candidate = trimmed(icu::UnicodeString::fromUTF8(text));
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to `candidate` without copying it, so the string must be a named variable
    // that outlives the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(candidate, status));
    if (U_SUCCESS(status)) valid = matcher->matches(status) && U_SUCCESS(status);
  }
  if (!valid) {
    presentAlert(
        ORVLocalization::localizedString("Please enter a valid email address to proceed."));
  }
  return valid;
}

bool ORVInputTextUtil::checkPasswordStrength(const std::string& text) {
  // A character outside the basic plane counts as two units, so four emoji already reach the
  // minimum of 8.
  int32_t length = icu::UnicodeString::fromUTF8(text).length();
  return length >= 8 && length <= 20;
}

bool ORVInputTextUtil::checkURLFormat(const std::string& /*text*/) {
  return true;
}

void ORVInputTextUtil::setAlertPresenter(AlertPresenter presenter) {
  presenterSlot().install(std::move(presenter));
}
