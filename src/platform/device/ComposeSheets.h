#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The platform's compose sheets: the social compose sheet for the social
// network (when the system offers it) and the tweet sheet (when a microblog
// account can send). A sheet is shown with its initial text and link over
// the screen that presents it; its result is reported once on the main run
// loop, after which the presenter dismisses it.
//
// Linux has neither: the installed sheets by default are unavailable, and a
// sheet presented anyway ends at once as cancelled, with a logged line.
// Tests install RecordingComposeSheets. Main thread.
namespace device {

struct ComposeSheetContent {
  std::optional<std::string> initialText;
  std::optional<std::string> url;
};

class ComposeSheets {
 public:
  // The sheets' results (the platform may report other values).
  static constexpr int kResultCancelled = 0;
  static constexpr int kResultDone = 1;

  using Completion = std::function<void(int result)>;

  virtual ~ComposeSheets() = default;

  // Whether the system's compose sheet for the social network is available.
  virtual bool isFacebookSheetAvailable() const = 0;
  // Whether the tweet sheet can send (an account is set up).
  virtual bool canSendTweet() const = 0;
  virtual void presentFacebookSheet(const ComposeSheetContent& content, bool animated,
                                    Completion completion) = 0;
  virtual void presentTweetSheet(const ComposeSheetContent& content, bool animated,
                                 Completion completion) = 0;
  // Takes the finished sheet away.
  virtual void dismissSheet(bool animated) = 0;

  // The installed sheets (by default the unavailable ones).
  static std::shared_ptr<ComposeSheets> installed();
  // Null puts the default back.
  static void install(std::shared_ptr<ComposeSheets> sheets);
};

class UnavailableComposeSheets final : public ComposeSheets {
 public:
  bool isFacebookSheetAvailable() const override { return false; }
  bool canSendTweet() const override { return false; }
  void presentFacebookSheet(const ComposeSheetContent& content, bool animated,
                            Completion completion) override;
  void presentTweetSheet(const ComposeSheetContent& content, bool animated,
                         Completion completion) override;
  void dismissSheet(bool) override {}
};

}  // namespace device
