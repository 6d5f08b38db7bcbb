/*
 * Converts through ICU in one call per text: a buffer of the largest possible size is allocated
 * first, then cut to the length ICU reports. Empty input, input over the size limit and an ICU
 * failure all give an empty string.
 */
#include "searchindex/unicode/Utf16.h"

#include <climits>

#include <unicode/ustring.h>

namespace quarrix {

namespace {
constexpr UChar32 kReplacement = 0xFFFD;
}

std::u16string toUtf16(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT32_MAX) return {};
  // One UTF-16 unit per UTF-8 byte is always enough.
  std::u16string out(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &length, utf8.data(), int32_t(utf8.size()),
                       kReplacement, nullptr, &status);
  // Plain ASCII fills the buffer exactly and leaves no room for a terminating NUL; ICU reports
  // that as a warning, which U_FAILURE does not count.
  if (U_FAILURE(status)) return {};
  out.resize(std::size_t(length));
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  // The limit keeps three times the size within the int32_t capacity passed to ICU.
  if (utf16.empty() || utf16.size() > INT32_MAX / 3) return {};
  // At most three UTF-8 bytes per UTF-16 unit.
  std::string out(utf16.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), int32_t(out.size()), &length, utf16.data(), int32_t(utf16.size()),
                     kReplacement, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(std::size_t(length));
  return out;
}

}  // namespace quarrix
