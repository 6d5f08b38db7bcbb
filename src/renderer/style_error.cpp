/*
 * Takes over the message text that what() hands out as a C string.
 */
#include "renderer/style_error.h"

namespace orvane {

style_error::style_error(std::string message) : message_(std::move(message)) {}

}  // namespace orvane
