/*
 * Builds the download question from a localised format, the map's name and its article size, with
 * an optional message in front.
 */
#include "placedetail/ORVArticleDownloadQuestion.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "catalogue/model/ORVMap.h"
#include "shell/ORVLocalization.h"

namespace {

std::string formatMegabytes(float megabytes) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text =
      icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
          .precision(icu::number::Precision::maxFraction(1))
          .formatDouble(megabytes, status)
          .toString(status);
  std::string out;
  // If ICU fails, the plain C++ form is used, with six decimals and no regard to the user's
  // locale.
  if (U_FAILURE(status)) return std::to_string(megabytes);
  text.toUTF8String(out);
  return out;
}

// Replaces the first two "%@" in order, a before b. "%@ (%@ MB)" with "Malta" and "12.3" becomes
// "Malta (12.3 MB)". A format with fewer placeholders leaves the remaining values out, and a
// translation cannot swap their order.
std::string fillTwo(const std::string& format, const std::string& a, const std::string& b) {
  std::string out = format;
  std::size_t from = 0;
  for (const std::string* value : {&a, &b}) {
    const auto at = out.find("%@", from);
    if (at == std::string::npos) break;
    out = out.substr(0, at) + *value + out.substr(at + 2);
    // A name that itself holds "%@" is not filled again.
    from = at + value->size();
  }
  return out;
}

}  // namespace

std::string ORVArticleDownloadQuestion(const ORVMap& record,
                                       const std::optional<std::string>& message) {
  std::string question = fillTwo(
      ORVLocalization::localizedString("Do you want to download the Articles for %@ (%@ MB)?"),
      record.name_localized().value_or(""), formatMegabytes(record.wikipediaSize()));
  if (message) question = *message + "\n\n" + question;
  return question;
}
