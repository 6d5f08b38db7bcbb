#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/Types.h"
#include "support/XvfbServer.h"

namespace desktop {
class DesktopWindow;
}
namespace ui {
class Window;
}

namespace desktoptest {

// One virtual X server for the whole test program, started on first use and
// stopped at exit. Null (with the reason) when it cannot be started.
orvtest::XvfbServer* sharedXvfb(std::string* problem);

// Pushes events into SDL's queue, as the desktop would deliver them
// (coordinates in window pixels).
void pushButton(std::uint32_t windowId, bool down, int button, int x, int y);
void pushMotion(std::uint32_t windowId, int x, int y);
void pushWheel(std::uint32_t windowId, int steps, int x, int y);
void pushText(std::uint32_t windowId, const std::string& utf8);
void pushKey(std::uint32_t windowId, int keycode);
void pushWindowEvent(std::uint32_t windowId, int event, int data1 = 0, int data2 = 0);

// A left-button drag from one pixel to another in `steps` moves.
void pushDrag(std::uint32_t windowId, ui::Point from, ui::Point to, int steps = 5);

// Runs the main run loop (waiting in the desktop window) for `seconds`.
void runFor(double seconds);

// Pixels that differ (in red, green or blue) between two images of one size;
// -1 when the sizes differ or one is missing.
long differingPixels(const ui::Image& a, const ui::Image& b);

// The kit's window drawn at the pixels the desktop window shows it at (its
// snapshot when the window scale is the screen's).
ui::Image kitAtWindowPixels(const desktop::DesktopWindow& desktop, ui::Window& window);

// Writes what the desktop window shows and the kit's window drawn at the
// desktop window's pixels under build/test-output/desktop/<name>-window.png
// and -kit.png, and expects them to be the same pixels (within 5 s of
// serving the main run loop, so that a frame still on its way is not taken
// for a fault).
void expectWindowShowsKitSnapshot(desktop::DesktopWindow& desktop, ui::Window& window,
                                  const std::string& name);

}  // namespace desktoptest
