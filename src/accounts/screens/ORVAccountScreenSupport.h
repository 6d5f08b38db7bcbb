#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ui {
class TableView;
class TextField;
class View;
class ViewController;
}  // namespace ui

// What the three login screens share: their alerts with the single button
// "Ok", the texts that name the support address, and the worker on which a
// screen runs its Hub request so that the main loop keeps running.
namespace accountscreens {

// A title-only (or titled, with `message`) alert with the button "Ok", no
// delegate and tag 0. Main thread.
void showOkAlert(const std::string& title, const std::string& message = {});
// "Could not connect to Orvane Hub. Please check your Internet connection."
// (localised).
std::string connectionErrorText();
// The localised `text`, a space and the package's "SUPPORT_EMAIL" setting
// (the text alone without that setting).
std::string withSupportAddress(const std::string& text);
// The localised text of `key`.
std::string tr(const std::string& key);
// Sends the analytics page view.
void trackPageView(const std::string& path);
// Whether the screen is in its navigation controller's stack (a screen being
// popped no longer is).
bool inNavigationStack(ui::ViewController& screen);
// No field, or a field with no text.
bool isEmpty(const std::shared_ptr<ui::TextField>& field);
// Covers `table` with the message of a list that could not be opened, by
// the Hub's error `code` (-5 no connection, 16 the Hub's database, else one
// naming the support address); answers the cover. Main thread.
std::shared_ptr<ui::View> showListErrorCover(ui::TableView& table, std::int32_t code);
// Every window of the application takes touches (`enabled`) or none.
void setWindowsTakeTouches(bool enabled);

// Runs one job at a time on a thread of its own. A job holds its screen only
// weakly and hands its outcome to the main run loop. The destructor joins a
// finished job; a job still running (a Hub request that has not answered
// yet, or an outcome not yet handled) is let go to end on its own, since it
// touches no screen that is gone and joining it could keep the main loop
// waiting for the request.
class Worker {
 public:
  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Whether a job is running or its outcome is not yet handled. Any thread.
  bool busy() const { return running_ && running_->load(); }
  // Starts `job`; false (nothing started) while another job runs. The task
  // the job returns (when it returns one) runs on the main run loop, where
  // the worker becomes free just before it, so that it may start the next
  // job. Main thread.
  bool start(std::function<std::function<void()>()> job);

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> running_;
};

}  // namespace accountscreens
