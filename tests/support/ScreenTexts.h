#pragma once

#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/testing/UITesting.h"

namespace orvtest {

// What a screen shot shows in words (ui::testing::textsOnScreen): for the
// snapshot tests, which check that the screen shows what it must before they
// write its picture.
inline std::vector<std::string> textsOnScreen(ui::View& root) {
  return ui::testing::textsOnScreen(root);
}

}  // namespace orvtest
