#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvtest {

// A rectangle of window pixels.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// The test's end of orvane's control channel (the Unix socket the program
// opens when ORVANE_TEST_CONTROL names it): views found, tapped, typed into
// and scrolled by accessibility identifier, the texts on screen, and waits
// for the program to be idle. Each call returns false or nothing on failure
// and keeps the reason in error(). Main thread of the test.
class ControlChannel {
 public:
  // Connects to the socket at `path`, waiting up to `seconds` for the
  // program to open it. Null, with the reason in `problem`, when it does not.
  static std::unique_ptr<ControlChannel> connect(const std::string& path, double seconds,
                                                 std::string* problem);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // One request and its answer; {"ok": false, "error": ...} when the
  // connection fails.
  nlohmann::json request(const nlohmann::json& request);

  // The frame of view `id` in window pixels.
  std::optional<PixelBox> frame(const std::string& id);
  bool tap(const std::string& id);
  bool type(const std::string& id, const std::string& text);
  // Moves the content of the scroll view (of) `id` by (dx, dy) points.
  bool scroll(const std::string& id, double dx, double dy);
  // The texts on screen, or those of view `id`.
  std::vector<std::string> texts(const std::string& id = {});
  bool showsText(const std::string& text);

  // Waits up to `seconds` until the program has stayed idle for a moment
  // (input on its way through the X server, or a peer's reply, shows as
  // work within it).
  bool waitForIdle(double seconds = 60);
  // Waits until view `id` is on screen (and the program idle), up to `seconds`.
  bool waitForView(const std::string& id, double seconds = 60);
  // Waits until the screen shows `text` (and the program is idle).
  bool waitForText(const std::string& text, double seconds = 60);
  // Waits until the frontmost alert is the one whose title or message holds
  // `text` (and the program is idle): another alert shown first, such as a
  // progress alert, does not end the wait.
  bool waitForAlert(const std::string& text, double seconds = 60);
  // Taps view `id` once it is on screen, then waits for idle.
  bool tapWhenShown(const std::string& id, double seconds = 60);
  // Taps the one of the numbered views `prefix`0, `prefix`1, ... (an
  // alert's "alert.button.", a sheet's "sheet.button.") whose texts hold
  // `title`, once it is on screen, then waits for idle.
  bool tapTitled(const std::string& prefix, const std::string& title, double seconds = 60);

  // Why the last call failed.
  const std::string& error() const { return error_; }

 private:
  explicit ControlChannel(int fd) : fd_(fd) {}
  bool ok(const nlohmann::json& answer);

  int fd_ = -1;
  std::string buffer_;
  std::string error_;
};

// The identifier of My Maps' row whose texts hold `name` ("maps.row.S.R"),
// or nothing.
std::optional<std::string> myMapsRowNamed(ControlChannel& control, const std::string& name);

}  // namespace orvtest
