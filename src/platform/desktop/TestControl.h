#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Status.h"

namespace desktop {

class DesktopWindow;

// The program's control channel for window tests: a Unix socket that a test
// names in the environment variable kEnvironmentVariable; without it the
// program opens none. It lets a test find, tap, type into and scroll views
// by accessibility identifier, read the texts on screen and wait until the
// program is idle, instead of clicking at pixels and waiting for pictures to
// settle.
//
// One request a line, a JSON object; one answer a line, a JSON object with
// "ok" (false: "error" says why):
//   {"request": "frame", "id": X}   "points": [x, y, w, h] of the view in its
//                                   window, "pixels": the same in the desktop
//                                   window's pixels
//   {"request": "tap", "id": X}     taps the middle of the view, or the
//                                   point nearest it that the view takes
//                                   touches at when another view takes
//                                   them at the middle (scrolled into full
//                                   sight first when an edge of its scroll
//                                   view cuts the middle off)
//   {"request": "type", "id": X, "text": T}
//                                   types T into the text field, text view or
//                                   search bar X (or the one inside view X)
//   {"request": "scroll", "id": X, "by": [dx, dy]}
//                                   drags the scroll view X (or the one that
//                                   holds view X) so that its content moves
//                                   by (dx, dy) points; "offset": the new
//                                   content offset
//   {"request": "texts"}            "texts": the texts on screen (those of
//                                   labels, controls and inputs, and those
//                                   views draw themselves), window by
//                                   window, the frontmost last; with "id":
//                                   the texts of view X
//   {"request": "idle"}             "idle": true when no main-loop work but
//                                   the channel's answers ran for a moment
//                                   (posted work, timers, replies, image and
//                                   tile deliveries all arrive there) and
//                                   none is due within a second, no
//                                   background task of the global queues
//                                   (an image or a reply fetched or
//                                   decoded) is queued or running, the
//                                   frame shown is current (no pending layout
//                                   or drawing), no delayed animation waits
//                                   to change it, and every tiled layer on
//                                   screen has its tiles in sight; "busy":
//                                   what is not idle
// View X is the frontmost view on screen with that identifier. Requests are
// answered on the main run loop, one at a time; only connections of this
// user are served. The channel takes the main run loop's task observer.
class TestControl {
 public:
  static constexpr const char* kEnvironmentVariable = "ORVANE_TEST_CONTROL";

  // Listens at `path` (a new socket, readable by this user only) and answers
  // on the main run loop; `window`, which must outlive the channel, is the
  // desktop window (for pixels and frames). Main thread.
  static base::Result<std::unique_ptr<TestControl>> open(const std::string& path,
                                                         DesktopWindow& window);
  // Stops listening and removes the socket. Main thread.
  ~TestControl();
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;

  // The answer to one request, for the kit's windows as they stand;
  // `window` (null without one) adds pixels and whether the frame is
  // current. Main thread.
  static nlohmann::json answer(const nlohmann::json& request, const DesktopWindow* window);

  // What the listening thread shares with the main thread.
  struct Shared;

 private:
  explicit TestControl(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace desktop
