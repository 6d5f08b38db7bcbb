// orvane-hub push against the scripted Hub program orvane-hubpeer: an opened
// push of a promotion fetches it, shows its alert and records steps 3, 4
// and 7; a second push of it asks the Hub nothing; a wrong id is refused.
#include <string>

#include <gtest/gtest.h>

#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "support/HubPeerProgram.h"

namespace {

class NotificationPushToolTest : public hubtest::HubToolRunTest {};

TEST_F(NotificationPushToolTest, APromotionPushShowsItsAlertAndRecordsItsSteps) {
  auto peer = orvtest::HubPeerProgram::start(hubtest::hubReplyTablePath("push-promotion.json"));
  ASSERT_TRUE(peer) << peer.error();

  const auto pushed = hub({"--hub-url", (*peer)->url(), "push", "4711", "7"});
  EXPECT_EQ(pushed.exitStatus, 0) << pushed.output;
  expectIn(pushed, "POST /user/notification/4711/get -> HTTP 200, success\n");
  expectIn(pushed,
           "alert: Porto by night: 20 % off the river cruise\n"
           "  button 0: Later (cancel)\n"
           "  button 1: Show me\n");
  expectIn(pushed, "steps: 3, 4, 7\n");
  expectIn(pushed, "notification 4711: read, in sync\n");
  EXPECT_EQ((*peer)->answered(), 1u) << (*peer)->output();

  // Stored now: shown again without a request (the table has no row left).
  const auto again = hub({"--hub-url", (*peer)->url(), "push", "4711", "7"});
  EXPECT_EQ(again.exitStatus, 0) << again.output;
  EXPECT_EQ(again.output.find("POST "), std::string::npos) << again.output;
  expectIn(again, "alert: Porto by night: 20 % off the river cruise\n");
  expectIn(again, "steps: 3, 4, 7, 3, 4, 7\n");
  EXPECT_EQ((*peer)->stop(), 0) << (*peer)->output();
  EXPECT_EQ((*peer)->answered(), 1u) << (*peer)->output();

  for (const auto& wrong : {"0", "-4", "47x", "text"}) {
    EXPECT_EQ(hub({"push", wrong, "7"}).exitStatus, 2) << wrong;
  }
  EXPECT_EQ(hub({"push", "4711", "seven"}).exitStatus, 2);
}

}  // namespace
