// What a web view keeps alive: at most two laid-out pages (the page shown
// and the one before), none once the view is gone.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WebViewTestSetUp.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/gfx/Font.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/UITesting.h"
#include "support/TempDir.h"

namespace {

class WebViewMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webviewtest::setUpWebViewTest(temp_));
    baseURL_ = "file://" + base::paths().resources + "/";
  }
  void TearDown() override {
    ui::testing::pump();
    ui::testing::resetForTesting();
  }

  static long long alive() { return ui::testing::webPageCounts().alive; }

  orvtest::TempDir temp_;
  std::string baseURL_;
};

TEST_F(WebViewMemoryTest, AViewKeepsTwoPagesAliveAndNoneOnceItIsGone) {
  const long long before = alive();
  auto webView = std::make_shared<ui::WebView>(ui::Rect(0, 0, 320, 480));
  const auto page = [](int i) {
    return "<html><body><p>Page " + std::to_string(i) + "</p></body></html>";
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    webView->loadHTMLStringBaseURL(page(i), baseURL_ + "page" + std::to_string(i) + ".html");
    ASSERT_TRUE(ui::testing::waitForPage(*webView));
    // Pages pushed out are freed on the view's worker.
    EXPECT_TRUE(ui::testing::pumpUntil([&] { return alive() - before <= 2; }))
        << alive() - before << " pages alive";
  }
  EXPECT_EQ(alive() - before, 2);

  // The page shown, loaded again, is not parsed again.
  webView->loadHTMLStringBaseURL(page(4), baseURL_ + "page4.html");
  ASSERT_TRUE(ui::testing::waitForPage(*webView));
  EXPECT_EQ(alive() - before, 2);

  webView.reset();
  EXPECT_TRUE(ui::testing::pumpUntil([&] { return alive() == before; }))
      << alive() - before << " pages alive after the view went";
}

}  // namespace
