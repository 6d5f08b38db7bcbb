// orvane-screen invite over a storage whose free-app window orvane-hub
// promos stored from the scripted Hub: inside the window the dialog offers
// "Email" only and the promotion's texts link the forwarding page (twice in
// the mail); after the window the standard texts with the invitation link.
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "support/HubPeerProgram.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"

namespace {

class InvitationToolTest : public hubtest::HubToolRunTest {
 protected:
  void SetUp() override {
    HubToolRunTest::SetUp();
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    writeInfo("com.orvane.citymaps",
              "\"RESOURCE_SERVER_HOST\": \"res.orvane.test\", \"INVITATION_LINK\": "
              "\"https://orvane.test/get\"");
  }

  orvtest::ToolRun invite(const std::string& now) {
    return orvtest::runProgram(
        "orvane-screen",
        {"invite", "--resources", resourcesDirectory(), "--storage", toolStorage(), "--now", now},
        temp_.file("invite.txt"), orvtest::Captured::OutputAndErrors);
  }

  static std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
};

TEST_F(InvitationToolTest, TheStoredWindowBringsThePromotionTextsWithTheForwardingPage) {
  auto peer = orvtest::HubPeerProgram::start(hubtest::hubReplyTablePath("invite-promos.json"));
  ASSERT_TRUE(peer) << peer.error();
  const auto promos = hub({"--hub-url", (*peer)->url(), "promos"});
  ASSERT_EQ(promos.exitStatus, 0) << promos.output;
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();

  const std::string forward = "http://res.orvane.test/wendoraforward.html";
  const auto inside = invite("2026-12-15");
  ASSERT_EQ(inside.exitStatus, 0) << inside.output;
  expectIn(inside, "channels: Cancel | Email\n");
  expectIn(inside, "promotion window: open\n");
  expectIn(inside, "link: " + forward + "\n");
  expectIn(inside, "picture: http://res.orvane.test/promo/freeappaday_en.png\n");
  expectIn(inside, "tweet: Orvane, offline city maps and travel guides, is free since 2026-12-10");
  expectIn(inside, "mail subject: Orvane is free for a short time\n");
  // The body's lines, up to the choice of "Email".
  const auto bodyAt = inside.output.find("mail body:\n");
  ASSERT_NE(bodyAt, std::string::npos) << inside.output;
  const auto body = inside.output.substr(
      bodyAt, inside.output.find("page view: /invitefriendssheet/email") - bodyAt);
  EXPECT_EQ(occurrences(body, forward), 2u) << inside.output;
  expectIn(inside, "page view: /invitefriendssheet/email\n");
  expectIn(inside, "mail: mailto:");
  // The tool hands nothing to the desktop's mail program: it logs the address.
  expectIn(inside, "not opened outside this tool: mailto:");

  // After the window: the standard texts and the invitation link.
  const auto after = invite("2026-12-25T12:00:00Z");
  ASSERT_EQ(after.exitStatus, 0) << after.output;
  expectIn(after, "channels: Cancel | Email\n");
  expectIn(after, "promotion window: closed\n");
  expectIn(after, "link: https://orvane.test/get\n");
  expectIn(after, "picture: http://res.orvane.test/promo/f_en.png\n");
  expectIn(after, "mail subject: Try Orvane, offline city maps and travel guides\n");
  expectIn(after, "mail: mailto:");

  EXPECT_EQ(invite("someday").exitStatus, 2);
}

}  // namespace
