/*
 * Checks the input checks for email addresses, passwords and web addresses. The fixture installs a
 * presenter that records alerts in a list, so a test can see both the returned verdict and what
 * the user would have been shown. Of the three checks, only a rejected email address raises an
 * alert here.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ORVInputTextUtil.h"

namespace {

struct Alert {
  std::string title;
  std::optional<std::string> message;
  std::vector<std::string> buttons;
};

class InputTextUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The presenter captures the fixture, so it has to be removed in TearDown before the fixture
    // is destroyed.
    ORVInputTextUtil::setAlertPresenter([this](const std::string& title,
                                               const std::optional<std::string>& message,
                                               const std::vector<std::string>& buttons) {
      alerts_.push_back({title, message, buttons});
    });
  }
  void TearDown() override { ORVInputTextUtil::setAlertPresenter(nullptr); }

  std::vector<Alert> alerts_;
};

TEST_F(InputTextUtilTest, EmailAddresses) {
  // Each part of a bracketed IPv4 address runs from 0 to 255, so 256 and 999 fail while leading
  // zeros as in "010" pass. Trimming covers Unicode blanks such as the no-break space too, but a
  // blank inside the address still fails. Text of blanks alone is treated like an empty one.
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"anna@example.com", true},
      {" \t anna@example.com \n\r", true},  // trimmed at both ends
      {"\u00a0anna@example.com\u2028", true},
      {"Anna.Maria.Berg@Mail.Example.COM", true},
      {"a!#$%&'*+/=?^_`{|}~-z@example.org", true},
      {"\"anna.berg\"@example.com", true},
      {"\"anna berg\"@example.com", false},  // the pattern has no blank in quoted text
      {"\"an\\\"na\"@example.com", true},
      {"\"a@b\"@example.com", true},
      {"anna@[192.168.0.1]", true},
      {"anna@[255.255.255.255]", true},
      {"anna@[010.1.1.001]", true},
      {"anna@[1.2.3.tag:text]", true},
      {"anna@sub-domain.example-1.com", true},
      {"anna@example", false},  // a single label
      {"anna@localhost", false},
      {"anna..berg@example.com", false},
      {".anna@example.com", false},
      {"anna.@example.com", false},
      {"anna@@example.com", false},
      {"anna@berg@example.com", false},
      {"anna@[256.1.1.1]", false},
      {"anna@[1.2.3.999]", false},
      {"anna@[1.2.3]", false},
      {"anna@[1.2.3.tag:a]b]", false},  // an unescaped "]" in the literal
      {"anna@[1.2.3.tag:a[b]", false},
      {"anna@[1.2.3.tag:a\\]b]", true},  // escaped
      {"anna@-example.com", false},
      {"anna@example-.com", false},
      {"anna@example.com.", false},
      {"anna berg@example.com", false},
      {"anna@exa mple.com", false},
      {"anna@example.com x", false},
      {"ännä@example.com", false},
      {"@example.com", false},
      {"anna@", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : cases) {
    // The list would otherwise grow over the cases, and the count of exactly one alert would fail
    // at the second bad address.
    alerts_.clear();
    EXPECT_EQ(ORVInputTextUtil::checkEmailFormat(c.text), c.valid) << c.text;
    if (c.valid) {
      EXPECT_TRUE(alerts_.empty()) << c.text;
    } else {
      // ASSERT stops the test here, because the lines below read the first element and need it to
      // exist.
      ASSERT_EQ(alerts_.size(), 1u) << c.text;
      EXPECT_EQ(alerts_[0].title, "Please enter a valid email address to proceed.");
      // The message is absent, not an empty string; the title carries the whole text.
      EXPECT_FALSE(alerts_[0].message);
      EXPECT_EQ(alerts_[0].buttons, std::vector<std::string>{"Ok"});
    }
  }
}

TEST_F(InputTextUtilTest, PasswordLengthCountsUtf16Units) {
  struct Case {
    std::string text;
    bool strong;
  } cases[] = {
      {"1234567", false},
      {"12345678", true},
      {std::string(20, 'x'), true},
      {std::string(21, 'x'), false},
      {"", false},
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false},       // 7 units, 14 bytes
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", true},  // 8 units
      {"\U0001F600\U0001F600\U0001F600\U0001F600", true},          // 4 pairs = 8 units
      {"\U0001F600\U0001F600\U0001F600", false},                   // 6 units
      {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
       "\U0001F600\U0001F600",
       true},  // 20 units
      {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
       "\U0001F600\U0001F600x",
       false},  // 21 units
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVInputTextUtil::checkPasswordStrength(c.text), c.strong) << c.text;
  }
  // Unlike the email check, a refused password shows nothing; telling the user is left to the
  // caller.
  EXPECT_TRUE(alerts_.empty());
}

// The check accepts any of these texts, even an empty one, so its result says nothing about
// whether a text can be opened as an address.
TEST_F(InputTextUtilTest, EveryWebAddressPasses) {
  for (const char* text : {"", "not a url", "https://example.com/"}) {
    EXPECT_TRUE(ORVInputTextUtil::checkURLFormat(text)) << text;
  }
}

}  // namespace
