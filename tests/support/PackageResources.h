#pragma once

#include <string>

namespace orvtest {

// The application package of a test that shows screens, in its resources
// directory `resources` (made when missing): links to the build's drawn
// images ("images") and to the English strings of the source tree
// ("en.lproj"). A link that cannot be made fails the test.
void linkPackageImages(const std::string& resources);
void linkPackageStrings(const std::string& resources);

}  // namespace orvtest
