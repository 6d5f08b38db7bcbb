#pragma once

#include <memory>
#include <optional>
#include <string>

#include "accounts/ORVHubAuthDelegate.h"
#include "platform/base/Mutex.h"
#include "platform/device/SocialNetworkKit.h"
#include "social/sharing/ORVKitFacebookManager.h"

// The one pending post to the social network's feed: it makes sure a
// session exists (logging in first where needed, also through the Hub's
// login) and then opens the network's feed dialog.
//
// Any thread: the login's continuations may come on a background thread;
// the dialog always opens on the main run loop.
class ORVFacebookPostMessage : public ORVFaceBookLoginDelegate,
                               public ORVHubAuthDelegate,
                               public device::SocialDialogReceiver,
                               public std::enable_shared_from_this<ORVFacebookPostMessage> {
 public:
  // The dialog's page views.
  static constexpr const char* kCanceledPageView = "/facebook/post/canceled";
  static constexpr const char* kErrorPageView = "/facebook/post/error";

  // The one pending post, created on first use (any thread).
  static std::shared_ptr<ORVFacebookPostMessage> sharedInstance();
  // Forgets it (tests).
  static void resetSharedInstanceForTesting();

  // Keeps the post and posts it once a session exists.
  void postSimpleMessageWithCaption(const std::string& caption, const std::string& messageName,
                                    const std::string& message, const std::string& url,
                                    const std::string& imageUrl);
  // A format with one "%@" for the active user's first name, used as the
  // next post's name.
  void setMessageNameForUnknownUser(const std::string& nameTemplate);
  // Opens the feed dialog with the pending post. Main thread.
  void postMessagePrivate();
  // The pending flag of the manager down; the Hub login controller's
  // delegate cleared.
  static void resetPostMessage();
  static void cleanDelegates();

  // The dialog's "actions": a JSON array with one object of the caption as
  // "name" and the link as "link".
  static std::string actionsText(const std::string& caption, const std::string& link);

  std::string caption() const;
  std::string name() const;
  std::string message() const;
  std::string link() const;
  std::string pictureLink() const;
  std::optional<std::string> nameTemplate() const;

  // ORVFaceBookLoginDelegate.
  void didLogin() override;

  // ORVHubAuthDelegate.
  void didAuthenticate(const ORVHubAuthResult& result) override;
  void FBauthenticateFailed(const ORVHubAuthResult& result) override;
  void authenticationExpired() override {}
  void dialogMessage(const std::string&) override {}
  void profileAlreadyAuth(const ORVHubAuthRequest*) override {}
  void hideProgressBar() override {}
  void showProgressBar() override {}
  bool answersAuthenticationExpired() const override { return false; }
  bool answersDialogMessage() const override { return false; }
  bool answersProfileAlreadyAuth() const override { return false; }

  // device::SocialDialogReceiver.
  void dialogDidComplete() override {}
  void dialogCompleteWithUrl(const std::string&) override {}
  void dialogDidNotCompleteWithUrl(const std::string& url) override;
  void dialogDidNotComplete() override;
  void dialogDidFailWithError(const std::string& error) override;
  bool dialogShouldOpenURLInExternalBrowser(const std::string& url) override;

 private:
  ORVFacebookPostMessage() = default;
  // Queues postMessagePrivate on the main run loop.
  void postOnMain();

  mutable base::Mutex mutex_;
  std::string caption_ ORV_GUARDED_BY(mutex_);
  std::string name_ ORV_GUARDED_BY(mutex_);
  std::string message_ ORV_GUARDED_BY(mutex_);
  std::string link_ ORV_GUARDED_BY(mutex_);
  std::string pictureLink_ ORV_GUARDED_BY(mutex_);
  std::optional<std::string> nameTemplate_ ORV_GUARDED_BY(mutex_);
};
