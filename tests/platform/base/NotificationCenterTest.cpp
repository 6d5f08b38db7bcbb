/*
 * Checks how a notification center routes posts to observers by name and sender, and how the
 * tokens returned by addObserver control the registrations. Each test registers callbacks that
 * record into local variables, posts, then compares what was recorded. The later tests reset
 * tokens at awkward moments: during delivery, and after the center is gone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"

namespace {

TEST(NotificationCenterTest, DeliversByNameAndSenderFilter) {
  base::NotificationCenter center;
  int senderA = 0, senderB = 0;
  std::vector<std::string> any, onlyA, all;
  auto t1 = center.addObserver("pinnedChange", nullptr,
                               [&](const base::Notification& n) { any.push_back(n.name); });
  auto t2 = center.addObserver("pinnedChange", &senderA,
                               [&](const base::Notification& n) { onlyA.push_back(n.name); });
  // An empty name matches posts of every name, as a null sender matches every sender.
  auto t3 =
      center.addObserver("", nullptr, [&](const base::Notification& n) { all.push_back(n.name); });
  center.post("pinnedChange", &senderA);
  center.post("pinnedChange", &senderB);
  center.post("syncStart", &senderA);
  // Of the three posts, two carry the name "pinnedChange" and just one of those comes from
  // senderA.
  EXPECT_EQ(any.size(), 2u);
  EXPECT_EQ(onlyA.size(), 1u);
  EXPECT_EQ(all, (std::vector<std::string>{"pinnedChange", "pinnedChange", "syncStart"}));
}

TEST(NotificationCenterTest, UserInfoReachesTheObserverAndAbsentUserInfoIsNull) {
  base::NotificationCenter center;
  std::vector<bool> hadInfo;
  int value = 0;
  auto t = center.addObserver("newLocation", nullptr, [&](const base::Notification& n) {
    // The payload arrives as a pointer, null when the post gave none, so it must be tested before
    // it is read.
    hadInfo.push_back(n.userInfo != nullptr);
    if (n.userInfo) value = (*n.userInfo)["lat"].get<int>();
  });
  center.post("newLocation", nullptr, nlohmann::json{{"lat", 41}});
  center.post("newLocation");
  EXPECT_EQ(hadInfo, (std::vector<bool>{true, false}));
  EXPECT_EQ(value, 41);
}

TEST(NotificationCenterTest, ObserverRemovedInsideItsOwnCallbackIsNotCalledAgain) {
  base::NotificationCenter center;
  int calls = 0, otherCalls = 0;
  // Declared ahead of the registration so that the callback can capture it by reference and reset
  // it while running.
  base::ObserverToken token;
  token = center.addObserver("x", nullptr, [&](const base::Notification&) {
    ++calls;
    token.reset();
  });
  auto other = center.addObserver("x", nullptr, [&](const base::Notification&) { ++otherCalls; });
  center.post("x");
  center.post("x");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(otherCalls, 2);
}

TEST(NotificationCenterTest, ObserverRemovedByAnEarlierObserverOfTheSamePostIsSkipped) {
  base::NotificationCenter center;
  int secondCalls = 0;
  base::ObserverToken second;
  // The callback captures a token that is still empty; it is assigned on the next line, before the
  // post. Delivery follows registration order, so the reset comes before the second observer's
  // turn.
  auto first = center.addObserver("x", nullptr, [&](const base::Notification&) { second.reset(); });
  second = center.addObserver("x", nullptr, [&](const base::Notification&) { ++secondCalls; });
  center.post("x");
  EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenterTest, TokenOutlivingTheCentreIsHarmless) {
  base::ObserverToken token;
  {
    base::NotificationCenter center;
    token = center.addObserver("x", nullptr, [](const base::Notification&) {});
  }
  // The center was destroyed with the inner block, so this reset has no live center to unregister
  // from.
  token.reset();
  EXPECT_FALSE(token);
}

}  // namespace
