#pragma once

#include <string>
#include <vector>

namespace ui {

// A view that draws texts itself in drawRect rather than through labels (a
// list row drawn in one pass, a map callout). It says which texts it draws,
// so that what the screen shows can be read in words: the kit's test
// helpers and the window tests' control channel list them with the labels'.
class DrawnTexts {
 public:
  virtual ~DrawnTexts() = default;
  // The texts the view draws as it stands, in reading order, without markup.
  virtual std::vector<std::string> drawnTexts() const = 0;
};

}  // namespace ui
