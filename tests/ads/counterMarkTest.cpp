#include "ads/counterMark.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"

namespace {

// The mark is drawn while its counter says something and fades out again when the counter is
// emptied; a mark without a counter stays out of sight.
TEST(counterMark, IsDrawnOnlyWhileItsCounterSaysSomething) {
  ScopedEngine game;
  engine::GameObject& root = game->scene().root();
  auto& counter = root.createChild("counter").addComponent<engine::Text>();
  engine::GameObject& mark = root.createChild("mark");
  auto& image = mark.addComponent<engine::Image>();
  mark.addComponent<counterMark>().counter = &counter;
  auto& lone = root.createChild("lone").addComponent<engine::Image>();
  lone.gameObject()->addComponent<counterMark>();

  const struct {
    const char* counter;
    int alpha;
  } steps[] = {{"", 0}, {"9", 255}, {"限制10次观看", 255}, {"", 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.counter);
    counter.setText(step.counter);
    game->step(0.02f);
    EXPECT_EQ(image.color.a, step.alpha);
    EXPECT_EQ(lone.color.a, 0);
  }
}

}  // namespace
