/*
 * Hands the bytes to the platform's encoder and returns its text.
 */
#include "social/usage/ORVBase64.h"

#include "platform/base/UserDefaults.h"

std::string ORVBase64::base64forData(std::string_view bytes) {
  return base::base64Encode(bytes);
}
