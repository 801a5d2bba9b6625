/*
 * Checks how the realm moves figures on two levels. The plain tests feed tables of inputs to the
 * static helpers of PlayerControl. The fixture tests run the whole scene against a world server
 * that the test plays: tell puts a payload in, frames advance the game, and the figures, the
 * page's texts and the frames the client sent are read back. Sent frames come out of nextFrame in
 * order, so one left unread shifts the expectations after it. What tell causes arrives over the
 * receive thread and is therefore awaited with framesUntil, not expected after one step.
 */
#include "realtime/PlayerControl.h"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/EventDispatcher.h"
#include "platform/Log.h"
#include "platform/ScreenPlacement.h"
#include "platform/sdl/SceneDrawer.h"
#include "platform/widgets/Rigidbody2D.h"
#include "platform/widgets/Text.h"
#include "realtime/RealmScene.h"
#include "realtime/WorldEvent.h"

namespace {

using engine::Vector3;

// Each axis is clamped by itself and z passes through. (-7.5, 7.25, 1) is outside on both axes and
// becomes (-7, 7, 1), while a point on the edge such as (12, 7) stays as it is.
TEST(PlayerControl, ClampsTappedTargetsToTheField) {
  const struct {
    Vector3 tapped;
    Vector3 target;
  } cases[] = {
      {{20, 9, 0}, {12, 7, 0}}, {{-10, -10, 0}, {-7, -7, 0}},    {{3, -4, 0}, {3, -4, 0}},
      {{12, 7, 0}, {12, 7, 0}}, {{-7.5f, 7.25f, 1}, {-7, 7, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerControl::clampToField(c.tapped), c.target) << c.tapped.x << ", " << c.tapped.y;
  }
}

// Zero degrees is up and angles grow counterclockwise, as atan2(y, x) less 90 gives: left is 180 -
// 90 = 90. Down is -90 - 90 = -180, and the sign counts here because the floats are compared
// directly, not as turns.
TEST(PlayerControl, HeadingTurnsTheUpSideTowardsTheTarget) {
  const struct {
    Vector3 direction;
    float angle;
  } cases[] = {
      {{0, 1, 0}, 0},
      {{1, 0, 0}, -90},
      {{-1, 0, 0}, 90},
      {{0, -1, 0}, -180},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(PlayerControl::headingOf(c.direction), c.angle)
        << c.direction.x << ", " << c.direction.y;
  }
}

TEST(PlayerControl, CoordinatesRoundHundredthsHalvesToEven) {
  const struct {
    Vector3 position;
    std::string shown;
  } cases[] = {
      {{0.125f, 0.375f, 0}, "X:0.12   Y:0.38"},
      {{1.25f, -3, 0}, "X:1.25   Y:-3"},
      {{-0.001f, 0, 0}, "X:0   Y:0"},
      {{11.999f, -6.5f, 0}, "X:12   Y:-6.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerControl::coordinates(c.position), c.shown);
  }
}

TEST(PlayerControl, WalksAtTheStepLengthAndStopsExactlyOnTheTarget) {
  // The target is 5 units away in the plane, so a step of 1 moves x by 3/5 = 0.6. The start's z of
  // 2 must not count towards the distance: with it the way would be about 5.39 and x would gain
  // only about 0.56 a step.
  const Vector3 target{3, 4, 0};
  // 5 units at 1 unit a step: on the target after the 5th step, never past it.
  Vector3 at{0, 0, 2};
  for (int step = 1; step <= 4; ++step) {
    at = PlayerControl::walk(at, target, 1);
    EXPECT_NE(at, target) << step;
    EXPECT_NEAR(at.x, 0.6f * step, 1e-5f);
    EXPECT_EQ(at.z, 0);
  }
  EXPECT_EQ(PlayerControl::walk(at, target, 1), target);
  // With no way left there is no direction to normalise; the result must still be the target and
  // not a NaN.
  EXPECT_EQ(PlayerControl::walk(target, target, 1), target);
}

class PlayerControlTest : public RealmScene {
 protected:
  // The angle the window draws the one image of sprite turned by.
  float drawnAngle(const std::string& sprite) {
    engine::SceneDrawer::list(game->scene(), nullptr, items);
    // A sprite that is not drawn leaves NaN, which fails every comparison in turnsLike, so a
    // missing image cannot pass for a right angle. With several matches the last one in the list
    // counts.
    float angle = std::nanf("");
    for (const engine::DrawItem& item : items) {
      if (item.kind == engine::DrawItem::Kind::Image && item.text == sprite) {
        angle = item.angle;
      }
    }
    return angle;
  }
  // Two angles in degrees turn alike when they differ by whole turns.
  static bool turnsLike(float a, float b) {
    // remainder brings the difference into -180 to 180: 180 against -180 differs by 360 and gives
    // 0.
    const float apart = std::remainder(a - b, 360.0f);
    return std::abs(apart) < 0.01f;
  }

  std::vector<engine::DrawItem> items;
};

TEST_F(PlayerControlTest, EnteringCreatesTheOwnFigureAndAnnouncesTheRealm) {
  enterRealm();
  ASSERT_NE(figure("abc"), nullptr);
  EXPECT_EQ(at("abc"), (Vector3{0, 0, 0}));
  EXPECT_EQ(figure("abc")->getComponentInChildren<engine::Text>()->text(), "abc");
  // A sent frame reads as type, map and payload. Type 0 announces that the player entered the map.
  EXPECT_EQ(nextFrame(), "0 灵界 abc");
  EXPECT_EQ(loadJson::Instance().currentWorld(), "灵界");
  EXPECT_EQ(PlayerControl::instance, &realm());
}

TEST_F(PlayerControlTest, ATapSendsTheClampedTargetAndTurnsTheFigure) {
  enterRealm();
  ASSERT_EQ(nextFrame(), "0 灵界 abc");
  tapAt({20, 9, 0});
  // A movement's payload is the id, the target's x and y, then the x and y where the figure
  // stands. The tap at (20, 9) goes out already clamped to (12, 7), so the other players get the
  // same target as this client.
  EXPECT_EQ(nextFrame(), "1 灵界 abc,12,7,0,0");
  EXPECT_EQ(realm().Target, (Vector3{12, 7, 0}));
  const float heading = PlayerControl::headingOf(realm().directionVector);
  EXPECT_FLOAT_EQ(realm().angle, heading);
  // The heading is also set on the rigidbody, whose rotation turns the figure; the angle field
  // alone would not show that.
  EXPECT_FLOAT_EQ(figure("abc")->getComponent<engine::Rigidbody2D>()->rotation, heading);
  tapAt({-10, -10, 0});
  const std::string second = nextFrame();
  // Only the start is compared, since the figure may already have left the origin for the first
  // target and the place at the end depends on the frames run.
  EXPECT_EQ(second.rfind("1 灵界 abc,-7,-7,", 0), 0u) << second;
  EXPECT_EQ(realm().Target, (Vector3{-7, -7, 0}));
}

TEST_F(PlayerControlTest, ThePressThatOpensThePageIsNoTapInTheRealm) {
  uiControl::Instance().jumpPage("主页");
  ASSERT_EQ(nextFrame(), "0 主城 abc");
  engine::GameObject& control = object("Canvas/主页/底栏/灵界");
  const Vector3 corner = control.position();
  // The press goes to the control while the main page shows, and the release comes a frame later
  // with the realm open. That release must not count as a tap at the same screen point.
  game->input().press({corner.x + 60, corner.y + 44}, &control);
  game->step(0.001f);
  game->input().release();
  game->step(0.001f);
  ASSERT_TRUE(active(kRealm));
  EXPECT_EQ(nextFrame(), "0 灵界 abc");
  EXPECT_EQ(realm().Target, (Vector3{0, 0, 0}));
  // Closing sends a frame of type 2. As it directly follows the entry, no movement was sent in
  // between; waiting for a frame that should not come would prove less and take longer.
  NettyService::Instance().close();
  EXPECT_EQ(nextFrame(), "2 主城 abc");
}

TEST_F(PlayerControlTest, TheOwnFigureWalksOneUnitASecondAndTheTextFollows) {
  // A fixed step far longer than the two 0.001 s frames of tapAt keeps the figure at the origin
  // until the test itself advances 0.25 s at a time.
  game->clock().setFixedDeltaTime(0.25f);
  enterRealm();
  tapAt({1, 0, 0});
  // The tap goes through screen coordinates and back, so the target may differ from 1 by a
  // rounding error. The exact comparisons below need the value the realm really holds.
  const Vector3 target = realm().Target;
  ASSERT_NEAR(target.x, 1, 1e-5f);
  ASSERT_NEAR(target.y, 0, 1e-5f);
  ASSERT_EQ(at("abc"), (Vector3{0, 0, 0}));
  // At one unit a second, each 0.25 s step covers 0.25 units: three steps end near 0.75 and the
  // fourth reaches the target.
  for (int step = 1; step <= 3; ++step) {
    game->step(0.25f);
    EXPECT_NEAR(at("abc").x, 0.25f * step, 1e-5f);
    EXPECT_NE(at("abc"), target);
  }
  game->step(0.25f);
  EXPECT_EQ(at("abc"), target);
  // A further step must not overshoot, and gives the text and the camera a frame with the figure
  // at rest.
  game->step(0.25f);
  EXPECT_EQ(at("abc"), target);
  EXPECT_EQ(text("Canvas/灵界/坐标"), "X:1   Y:0");
  const engine::Vector3 camera = object("Canvas/灵界/camera").position();
  EXPECT_EQ(camera.x, target.x);
  EXPECT_EQ(camera.y, target.y);
}

TEST_F(PlayerControlTest, ThePageShowsTheOwnCoordinatesRounded) {
  enterRealm();
  // Target and place are set together, or the figure would walk off and change the coordinates.
  realm().Target = {0.125f, 0.375f, 0};
  figure("abc")->setPosition(realm().Target);
  game->step(0.001f);
  EXPECT_EQ(text("Canvas/灵界/坐标"), "X:0.12   Y:0.38");
}

TEST_F(PlayerControlTest, PlayersListedInTheRealmGetFiguresAndOneAnnouncement) {
  enterRealm();
  ASSERT_EQ(nextFrame(), "0 灵界 abc");
  // The list also names the own player, who already has a place, and d, who is in another map.
  // Neither may get a new figure in the realm.
  tell(msgTypEnum::login, R"([{"nickName":"abc","map":"灵界"},{"nickName":"b","map":"灵界"},)"
                          R"({"nickName":"c","map":"灵界"},{"nickName":"d","map":"主城"}])");
  // Both places are reserved before a frame runs, as when the list arrives between two frames.
  ASSERT_TRUE(eventually([&] { return realm().hasPlayer("b") && realm().hasPlayer("c"); }));
  // The wait before this one runs no frames, so it sees places that the receive thread reserved;
  // the figures are awaited with frames running.
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr && figure("c") != nullptr; }));
  for (const std::string id : {"b", "c"}) {
    EXPECT_EQ(figure(id)->getComponentInChildren<engine::Text>()->text(), id);
    EXPECT_EQ(at(id), (Vector3{0, 0, 0}));
  }
  EXPECT_FALSE(realm().hasPlayer("d"));
  // The own target and place are sent so that newcomers learn where abc stands.
  EXPECT_EQ(nextFrame(), "1 灵界 abc,0,0,0,0");
  // One announcement for both newcomers: the next frame is the one sent now.
  NettyService::Instance().close();
  EXPECT_EQ(nextFrame(), "2 主城 abc");
}

TEST_F(PlayerControlTest, AFirstMovementPlacesTheFigureWhichThenWalksToItsTarget) {
  game->clock().setFixedDeltaTime(0.25f);
  enterRealm();
  tell(msgTypEnum::login, R"([{"nickName":"b","map":"灵界"}])");
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr; }));
  engine::Log::Capture log;
  // The target is (1, 4) and the place (1, 2), straight below it, so the walk changes y alone.
  tell(msgTypEnum::move, "b,1,4,1,2");
  ASSERT_TRUE(framesUntil([&] { return at("b").y != 0; }));
  EXPECT_EQ(at("b"), (Vector3{1, 2, 0}));
  EXPECT_TRUE(log.contains(engine::Log::Level::Info, "otherb 1 2"));
  game->step(0.25f);
  // One fixed step of 0.25 s takes b from y 2 to 2.25.
  EXPECT_EQ(at("b"), (Vector3{1, 2.25f, 0}));
  // A later movement changes the target only.
  tell(msgTypEnum::move, "b,1,-2,9,9");
  ASSERT_TRUE(framesUntil([&] { return at("b").y < 2.5f; }));
  EXPECT_EQ(at("b").x, 1);
}

// Wherever the own figure can walk, the camera that follows it sees ground to every edge of
// the screen: the field's edge never shows.
TEST_F(PlayerControlTest, TheGroundFillsTheScreenWhereverTheFigureWalks) {
  enterRealm();
  const engine::GameObject* ground = &object("Canvas/灵界/场/地界");
  // The four corners are enough: the camera follows the figure, so its view reaches furthest out
  // when the figure stands at an extreme of both axes.
  const Vector3 corners[] = {
      {PlayerControl::kMinX, PlayerControl::kMinY, 0},
      {PlayerControl::kMinX, PlayerControl::kMaxY, 0},
      {PlayerControl::kMaxX, PlayerControl::kMinY, 0},
      {PlayerControl::kMaxX, PlayerControl::kMaxY, 0},
  };
  for (const Vector3& corner : corners) {
    realm().Target = corner;
    figure("abc")->setPosition(corner);
    game->step(0.001f);
    // If the walk does not meet the ground, the empty rectangle remains and its zero width and
    // height fail the checks below.
    engine::ScreenPlacement::Rect drawn{};
    engine::ScreenPlacement::walk(game->scene(),
                                  [&](engine::GameObject& o, const auto& rect, const auto&) {
                                    if (&o == ground) {
                                      drawn = rect;
                                    }
                                  });
    EXPECT_LE(drawn.x, 0) << corner.x << ", " << corner.y;
    EXPECT_LE(drawn.y, 0) << corner.x << ", " << corner.y;
    EXPECT_GE(drawn.x + drawn.w, engine::Camera::screenWidth) << corner.x << ", " << corner.y;
    EXPECT_GE(drawn.y + drawn.h, engine::Camera::screenHeight) << corner.x << ", " << corner.y;
  }
}

// Every figure is drawn turned with its up side the way it walks: the own one from a tap, the
// other players' from their movements.
TEST_F(PlayerControlTest, FiguresAreDrawnTurnedTowardsWhereTheyWalk) {
  enterRealm();
  tell(msgTypEnum::login, R"([{"nickName":"b","map":"灵界"}])");
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr; }));
  // Down is given as 180 although headingOf yields -180; turnsLike takes them as the same turn.
  // For (2, 2) the angle is 45 - 90 = -45.
  const struct {
    Vector3 way;
    float angle;
  } cases[] = {
      {{3, 0, 0}, -90}, {{0, 3, 0}, 0}, {{-3, 0, 0}, 90}, {{0, -3, 0}, 180}, {{2, 2, 0}, -45},
  };
  for (const auto& c : cases) {
    tapAt(at("abc") + c.way);
    EXPECT_TRUE(framesUntil([&] { return turnsLike(drawnAngle("figure"), c.angle); }))
        << "own, towards " << c.way.x << ", " << c.way.y << ": " << drawnAngle("figure");
    const Vector3 from = at("b");
    // b starts at the origin and moves by whole units, so the six decimals of to_string carry its
    // target exactly and the equality with it below can hold.
    const Vector3 to = from + c.way;
    tell(msgTypEnum::move, "b," + std::to_string(to.x) + "," + std::to_string(to.y) + "," +
                               std::to_string(from.x) + "," + std::to_string(from.y));
    EXPECT_TRUE(framesUntil([&] { return turnsLike(drawnAngle("figure-other"), c.angle); }))
        << "b, towards " << c.way.x << ", " << c.way.y << ": " << drawnAngle("figure-other");
    // Both stand on their targets before the next case, so that each way is exactly its own.
    ASSERT_TRUE(framesUntil([&] {
      // framesUntil advances a mere 0.001 s a round, which would need some 3000 rounds for 3
      // units. The extra 0.1 s brings that down to about 30.
      game->step(0.1f);
      return at("abc") == realm().Target && at("b") == to;
    }));
  }
}

TEST_F(PlayerControlTest, OnlyThePlayersOfTheLatestListKeepTheirFigures) {
  enterRealm();
  tell(msgTypEnum::login, R"([{"nickName":"b","map":"灵界"},{"nickName":"c","map":"灵界"}])");
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr && figure("c") != nullptr; }));
  tell(msgTypEnum::move, "b,3,4,1,2");
  ASSERT_TRUE(framesUntil([&] { return at("b").x != 0; }));
  // c went back to the main city, and a stranger re-enters under ever new names: no leave
  // comes for any of them.
  constexpr int kNames = 2000;
  const std::string name = "stranger";
  for (int i = 0; i < kNames; ++i) {
    tell(msgTypEnum::login, R"([{"nickName":"abc","map":"灵界"},{"nickName":"b","map":"灵界"},)"
                            R"({"nickName":"c","map":"主城"},{"nickName":")" +
                                name + std::to_string(i) + R"(","map":"灵界"}])");
  }
  const std::string last = name + std::to_string(kNames - 1);
  // Lists are handled in the order sent, so once the last stranger has a figure the earlier lists
  // have been worked through too.
  ASSERT_TRUE(framesUntil([&] { return figure(last) != nullptr && !realm().hasPlayer("c"); }));
  // Destroyed objects leave the scene at the end of a frame, so the search by path needs one more.
  game->step(0.001f);
  for (int i = 0; i + 1 < kNames; ++i) {
    ASSERT_FALSE(realm().hasPlayer(name + std::to_string(i))) << i;
    ASSERT_EQ(game->scene().find("Canvas/灵界/场/" + name + std::to_string(i)), nullptr) << i;
  }
  EXPECT_EQ(game->scene().find("Canvas/灵界/场/c"), nullptr);
  // Whoever stayed keeps the figure and its walk.
  EXPECT_NE(figure("abc"), nullptr);
  EXPECT_NE(at("b"), (Vector3{0, 0, 0}));
  // storeMovement returns true for the first movement known of a player and false for later ones.
  // False shows that b's movement outlived all the lists.
  EXPECT_FALSE(realm().storeMovement("b", positionEntity(3, 4)));
  EXPECT_TRUE(realm().storeMovement("c", positionEntity(0, 0)));
}

TEST_F(PlayerControlTest, APlacementForAPlayerWithoutAFigureIsIgnored) {
  enterRealm();
  // A placement for an unknown id must neither reserve a place nor move the own figure.
  realm().updatePlayerPosition("z", 3, 4);
  game->step(0.001f);
  EXPECT_FALSE(realm().hasPlayer("z"));
  EXPECT_EQ(at("abc"), (Vector3{0, 0, 0}));
}

TEST_F(PlayerControlTest, ALeavingPlayerIsBidFarewellAndForgotten) {
  enterRealm();
  tell(msgTypEnum::login, R"([{"nickName":"b","map":"灵界"}])");
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr; }));
  tell(msgTypEnum::move, "b,3,4,1,2");
  ASSERT_TRUE(framesUntil([&] { return at("b").x != 0; }));
  ASSERT_NE(game->scene().find("Canvas/灵界/场/b"), nullptr);
  // An update message carries just the id of the player who left.
  tell(msgTypEnum::update, "b");
  ASSERT_TRUE(framesUntil([&] { return !realm().hasPlayer("b"); }));
  EXPECT_EQ(text(kNotice), "恭迎b道友离开灵界");
  game->step(0.001f);
  EXPECT_EQ(game->scene().find("Canvas/灵界/场/b"), nullptr);
  // Its movement went with it: the next one is a first sight again.
  EXPECT_TRUE(realm().storeMovement("b", positionEntity(0, 0)));
}

TEST_F(PlayerControlTest, ALeaveForAPlayerWithoutAFigureShowsNothing) {
  enterRealm();
  // No farewell may be shown for someone who had no figure to take away.
  realm().loginOut("nobody");
  game->step(0.001f);
  EXPECT_FALSE(active(kNotice));
  EXPECT_NE(figure("abc"), nullptr);
}

TEST_F(PlayerControlTest, LeavingThePageClearsTheRealmAndReturningStartsAfresh) {
  tolerateRankingPage();
  enterRealm();
  ASSERT_EQ(nextFrame(), "0 灵界 abc");
  tell(msgTypEnum::login, R"([{"nickName":"b","map":"灵界"}])");
  ASSERT_TRUE(framesUntil([&] { return figure("b") != nullptr; }));
  tapAt({2, 2, 0});
  // The pointers are taken while the realm still knows both players. They stay readable after the
  // page change because destruction waits for the next frame, so destroyPending must be asked
  // before the step.
  engine::GameObject* own = figure("abc");
  engine::GameObject* other = figure("b");
  uiControl::Instance().jumpPage("排行");
  EXPECT_FALSE(realm().hasPlayer("abc"));
  EXPECT_FALSE(realm().hasPlayer("b"));
  EXPECT_TRUE(own->destroyPending());
  EXPECT_TRUE(other->destroyPending());
  // Its listeners went with it.
  EventDispatcher::GameWorldEventDispatcher.DispatchEvent(WorldEvent::unknownPlayer,
                                                          std::string("e"));
  EXPECT_FALSE(realm().hasPlayer("e"));
  game->step(0.001f);

  enterRealm();
  EXPECT_NE(figure("abc"), nullptr);
  EXPECT_EQ(at("abc"), (Vector3{0, 0, 0}));
  EXPECT_EQ(realm().Target, (Vector3{0, 0, 0}));
  EXPECT_FALSE(realm().hasPlayer("b"));
  // Nothing was read since the first entry, so the frames come in the order sent: the announcement
  // for b, the tap, and then the new entry.
  EXPECT_EQ(nextFrame(), "1 灵界 abc,0,0,0,0");
  const std::string tapped = nextFrame();
  EXPECT_EQ(tapped.rfind("1 灵界 abc,2,2,0,0", 0), 0u) << tapped;
  // Leaving told the server nothing; coming back enters again.
  EXPECT_EQ(nextFrame(), "0 灵界 abc");
}

TEST_F(PlayerControlTest, ReenteringWhilePresenceListsPourInKeepsTheOwnFigure) {
  // The receive thread reads the own id for every list while the page, coming back, sets it
  // (a race that the ThreadSanitizer run of the tests reports).
  const std::string list =
      frameOf(static_cast<std::int32_t>(msgTypEnum::login), "",
              R"([{"nickName":"abc","map":"灵界"},{"nickName":"b","map":"灵界"}])");
  // The thread floods the client until it is asked to stop or sending fails. Leaving the test's
  // scope requests the stop and joins it, before the fixture takes down the world it uses.
  std::jthread server([&](std::stop_token stop) {
    while (!stop.stop_requested() && world.send(list)) {
    }
  });
  tolerateRankingPage();
  // A list read before the own entry places the own figure first, and the entry is refused.
  tolerateLogError("PlayerControl: abc is already in the realm");
  tolerateLogError("PlayerControl: abc already has a place in the realm");
  // Many visits give the entry and a list many chances to meet in either order.
  for (int visit = 0; visit < 200; ++visit) {
    enterRealm();
    game->step(0.001f);
    // One frame after entering, the own figure must exist whichever of the two reserved the place.
    ASSERT_NE(figure("abc"), nullptr) << visit;
    uiControl::Instance().jumpPage("排行");
  }
}

}  // namespace
