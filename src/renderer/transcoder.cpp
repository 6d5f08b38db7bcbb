/*
 * Owns an ICU converter and uses it to turn byte strings into UTF-16. If opening fails, the
 * converter stays null and transcode returns empty text. Converting changes the converter's state,
 * so each thread gets its own UTF-8 instance.
 */
#include "renderer/transcoder.h"

#include <cstdint>

#include <unicode/ucnv.h>

#include "platform/base/Log.h"

namespace orvane {

transcoder::transcoder(const std::string& encoding) {
  UErrorCode status = U_ZERO_ERROR;
  converter_ = ucnv_open(encoding.c_str(), &status);
  if (U_FAILURE(status)) {
    base::logError("renderer") << "cannot open the text converter " << encoding << ": "
                               << u_errorName(status);
    if (converter_) ucnv_close(converter_);
    converter_ = nullptr;
  }
}

transcoder::~transcoder() {
  if (converter_) ucnv_close(converter_);
}

std::u16string transcoder::transcode(std::string_view text) const {
  // The upper limit keeps the buffer size within int32_t: 0x7ffffffe bytes need 0x7fffffff units.
  if (!converter_ || text.empty() || text.size() >= 0x7fffffff) return {};
  // Every byte yields at most one UTF-16 unit; one more for the terminator.
  std::u16string result(text.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_toUChars(converter_, result.data(), static_cast<int32_t>(result.size()), text.data(),
                    static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status) || length < 0) return {};
  // The returned length leaves out the terminator, so this cuts it off together with the unused
  // units.
  result.resize(static_cast<std::size_t>(length));
  return result;
}

transcoder& utf8_transcoder() {
  thread_local transcoder instance("utf-8");
  return instance;
}

}  // namespace orvane
