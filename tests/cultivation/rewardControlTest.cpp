/*
 * Switches the panel at kOff on and off and reads the two counter labels afterwards. Each
 * switch-on sends requests, so settleAll must finish before a label is compared.
 */
#include "cultivation/rewardControl.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cultivation/mainPageTest.h"

namespace {

constexpr std::string_view kTimes = "Canvas/ad/限制观看次数";
constexpr std::string_view kPoints = "Canvas/ad/万界本源";

using rewardControlTest = mainPageTest;

// The offline panel carries the refresh: a return from away shows fresh counters.
TEST_F(rewardControlTest, EveryActivationRefreshesBothCountersFromTheServer) {
  const PersonData person = enter("reward-a");
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kPoints), "");
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kTimes), std::to_string(person.adTimes));
  EXPECT_EQ(text(kPoints), "万界本源:\t" + std::to_string(person.adCount));

  // Text the server would not send, so the final match proves that the second activation wrote the
  // label again.
  object(kTimes).getComponent<engine::Text>()->setText("stale");
  // The panel is already on, so it must go off first to be activated anew.
  object(kOff).setActive(false);
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kTimes), std::to_string(person.adTimes));
}

TEST_F(rewardControlTest, ARefusedReplyKeepsTheCounters) {
  enter("reward-b");
  ASSERT_TRUE(settleAll());
  object(kTimes).getComponent<engine::Text>()->setText("kept");
  // Without the default headers the next request is refused, and the label must keep its text.
  http().clearDefaultHeaders();
  object(kOff).setActive(false);
  object(kOff).setActive(true);
  ASSERT_TRUE(settleAll());
  EXPECT_EQ(text(kTimes), "kept");
}

}  // namespace
