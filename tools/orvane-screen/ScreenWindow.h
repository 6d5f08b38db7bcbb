#pragma once

#include <string>
#include <vector>

namespace ui {
class View;
class Window;
}  // namespace ui

namespace orvscreen {

// The texts of the labels shown in `view` and below it, in view order;
// hidden views and empty labels give none.
void collectShownLabelTexts(const ui::View& view, std::vector<std::string>& texts);

// Lays the window out, lets pending main-queue work run and writes its
// picture to `path`, saying so on standard output; false, with the reason on
// standard error, when it cannot be written.
bool writeWindowPicture(ui::Window& window, const std::string& path);

}  // namespace orvscreen
