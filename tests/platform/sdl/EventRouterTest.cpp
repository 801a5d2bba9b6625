/*
 * Feeds hand-made SDL events to the router and checks what reaches the engine: presses, drags,
 * wheel steps, typed text, pauses and quitting. Mouse positions arrive in window pixels and are
 * turned into the 720×1280 reference screen; in the fixture's window that means subtracting 320
 * from x and doubling both coordinates. Taps are followed by engine frames, since the tests look
 * at clicks and selection after a step.
 */
#include "platform/sdl/EventRouter.h"

#include <deque>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/ScrollRect.h"
#include "support/ScopedEngine.h"

namespace {

using engine::EventRouter;
using engine::GameObject;

// Notes the application pause hooks it receives.
struct PauseProbe : engine::Cloneable<PauseProbe> {
  // Borrowed from the test and set before any event is handled, because the hook uses it without a
  // null check.
  std::vector<std::string>* calls = nullptr;

 protected:
  void onApplicationPause(bool paused) override { calls->push_back(paused ? "pause" : "resume"); }
};

SDL_Event button(Uint32 type, int x, int y) {
  // SDL_Event is a union, so the member filled in must be the one its type selects. Zeroing it
  // first keeps unset fields from holding leftovers.
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// A 1000×640 window: the screen at half size between bars, x 320..680.
class Router : public ::testing::Test {
 protected:
  Router() : router_(*engine_, 1000, 640) {}

  // Position and size are in reference pixels, with x and y giving the top left corner relative to
  // the parent. Of overlapping siblings, the one made later lies on top, so the order of calls
  // matters in the tests.
  GameObject& object(const std::string& name, float x, float y, float w, float h,
                     GameObject* parent = nullptr) {
    GameObject& made = (parent != nullptr ? *parent : engine_->scene().root()).createChild(name);
    made.setLocalPosition({x, y, 0});
    made.setSize({w, h});
    return made;
  }
  // Returns the counter by reference, so a test keeps seeing the total as later taps raise it.
  int& clicks(GameObject& target) {
    auto* count = &counts_.emplace_back(0);
    target.addComponent<engine::Button>().onClick.add([count] { ++*count; });
    return *count;
  }
  // A press and a release at window pixels, each followed by a frame.
  void tap(int x, int y) {
    router_.handle(button(SDL_MOUSEBUTTONDOWN, x, y));
    engine_->step(0.02f);
    router_.handle(button(SDL_MOUSEBUTTONUP, x, y));
    engine_->step(0.02f);
  }

  ScopedEngine engine_;
  // Declared after engine_, because the constructor needs the engine to exist; it is also
  // destroyed first.
  EventRouter router_;
  std::deque<int> counts_;  // stable addresses for the click counters
};

TEST_F(Router, PressesLandInReferencePixelsOnTheTopMostControl) {
  GameObject& under = object("under", 100, 200, 200, 200);
  GameObject& over = object("over", 100, 200, 100, 100);
  int& underClicks = clicks(under);
  int& overClicks = clicks(over);

  // The point lies in both squares, which share their top left corner, so only the stacking order
  // decides who gets it.
  router_.handle(button(SDL_MOUSEBUTTONDOWN, 320 + 75, 125));  // reference (150, 250)
  engine_->step(0.02f);
  EXPECT_TRUE(engine_->input().pointerDown());
  EXPECT_EQ(engine_->input().pointerPosition(), (engine::Vector2{150, 250}));
  EXPECT_EQ(engine_->input().selected(), &over);
  router_.handle(button(SDL_MOUSEBUTTONUP, 320 + 75, 125));
  engine_->step(0.02f);
  EXPECT_FALSE(engine_->input().pointerHeld());

  tap(320 + 125, 175);  // reference (250, 350): only the lower one is there
  tap(50, 150);         // on the bar: no press at all
  // One click each: the first press did not go through to the lower control, and the tap on the
  // bar counted for neither.
  EXPECT_EQ(overClicks, 1);
  EXPECT_EQ(underClicks, 1);
}

TEST_F(Router, ScrolledContentIsTappedWhereItIsDrawnAndClippedContentIsNot) {
  GameObject& view = object("view", 0, 0, 720, 400);
  auto& scroll = view.addComponent<engine::ScrollRect>();
  GameObject& content = object("content", 0, 0, 720, 1200, &view);
  int& rowClicks = clicks(object("row", 0, 600, 720, 100, &content));

  tap(320 + 180, 325);  // reference y 650: the row's place unscrolled, but clipped
  EXPECT_EQ(rowClicks, 0);

  // Dragging up by 400 reference pixels shows rows further down: half of the 800 range.
  router_.handle(button(SDL_MOUSEBUTTONDOWN, 320 + 180, 150));
  // The pointer leaves the window at the top and the drag still counts: 200 window pixels are 400
  // reference pixels. Content of 1200 in a view of 400 has a range of 800, so the position falls
  // from 1, the top, to 0.5.
  router_.handle(motion(320 + 180, -50));
  router_.handle(button(SDL_MOUSEBUTTONUP, 320 + 180, -50));
  engine_->step(0.02f);
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition, 0.5f);
  tap(320 + 180, 125);  // reference y 250: the row now sits at 200..300
  EXPECT_EQ(rowClicks, 1);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;  // away from the player: back up
  wheel.wheel.mouseX = 320 + 180;
  wheel.wheel.mouseY = 100;
  router_.handle(wheel);
  // Each wheel step moves the content by kWheelStep reference pixels, divided here by the 800 of
  // range; scrolling up raises the position towards 1.
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition, 0.5f + 2 * EventRouter::kWheelStep / 800);
}

TEST_F(Router, ADialogOverAScrollViewTakesItsDragsAndWheelAndItsOwnListStillScrolls) {
  GameObject& view = object("view", 0, 0, 720, 400);
  auto& beneath = view.addComponent<engine::ScrollRect>();
  object("content", 0, 0, 720, 1200, &view);
  GameObject& dialog = object("dialog", 0, 0, 720, 1280);
  // The dialog is made after the view and covers it whole. Both pointer positions used below,
  // reference y 100 and 300, also lie over the view, so without the blocking backdrop it could
  // take the input.
  dialog.addComponent<engine::Image>().blocksTaps = true;
  GameObject& list = object("list", 0, 200, 720, 200, &dialog);
  auto& own = list.addComponent<engine::ScrollRect>();
  object("content", 0, 0, 720, 600, &list);
  beneath.verticalNormalizedPosition = 1;
  own.verticalNormalizedPosition = 1;

  struct Case {
    const char* where;
    int windowY;
    float beneath;
    float own;
  };
  // Window y is half the reference y: 50 is over the backdrop, 150 over the dialog's list. A drag
  // up by 100 reference pixels and a wheel step towards the player move the list's 400 of range
  // by a quarter and by 60 pixels.
  for (const Case& c : {Case{"over the backdrop", 50, 1, 1},
                        Case{"over the list", 150, 1, 1 - 0.25f - EventRouter::kWheelStep / 400}}) {
    router_.handle(button(SDL_MOUSEBUTTONDOWN, 500, c.windowY));
    router_.handle(motion(500, c.windowY - 50));
    router_.handle(button(SDL_MOUSEBUTTONUP, 500, c.windowY - 50));
    engine_->step(0.02f);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.mouseX = 500;
    wheel.wheel.mouseY = c.windowY;
    router_.handle(wheel);
    // Over the list the drag takes off 100 / 400 = 0.25 and the wheel a further 60 / 400 = 0.15,
    // leaving 0.6. Over the backdrop neither scroll view may move.
    EXPECT_FLOAT_EQ(beneath.verticalNormalizedPosition, c.beneath) << c.where;
    EXPECT_FLOAT_EQ(own.verticalNormalizedPosition, c.own) << c.where;
    own.verticalNormalizedPosition = 1;
  }
}

TEST_F(Router, TypingGoesToTheSelectedTextInput) {
  GameObject& box = object("name", 100, 100, 400, 80);
  auto& field = box.addComponent<engine::InputField>();
  std::vector<std::string> submitted;
  field.onEndEdit.add([&](const std::string& text) { submitted.push_back(text); });

  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  // The text sits in a fixed array inside the event; SDL_strlcpy cuts to its size and always
  // terminates it.
  SDL_strlcpy(typed.text.text, "道", sizeof typed.text.text);
  router_.handle(typed);
  EXPECT_EQ(field.text(), "");  // nothing selected yet

  // Reference (200, 140), inside the box, which spans 100 to 500 across and 100 to 180 down. The
  // tap selects the field, so the same event that was dropped above is now accepted.
  tap(320 + 100, 70);
  ASSERT_EQ(router_.focusedField(), &field);
  router_.handle(typed);
  SDL_strlcpy(typed.text.text, "友a", sizeof typed.text.text);
  router_.handle(typed);
  EXPECT_EQ(field.text(), "道友a");

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  // The first backspace removes "a", the second the whole of "友", which is several bytes in UTF-8.
  // Return then submits what is left.
  for (SDL_Keycode sym : {SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_RETURN}) {
    key.key.keysym.sym = sym;
    router_.handle(key);
  }
  EXPECT_EQ(field.text(), "道");
  EXPECT_EQ(submitted, std::vector<std::string>{"道"});

  // Hiding the selected box must also end its focus, so that typing no longer goes to a field out
  // of sight.
  box.setActive(false);
  EXPECT_EQ(router_.focusedField(), nullptr);
}

TEST(EventRouter, OnlyAWindowOutOfSightPauses) {
  using Calls = std::vector<std::string>;
  // Losing the focus alone pauses nothing, and gaining it while minimised does not resume.
  // Minimised followed by hidden gives one pause rather than two, and the two events of the way
  // back give one resume.
  const struct {
    const char* what;
    std::vector<Uint8> events;
    Calls calls;
  } cases[] = {
      {"another window takes the focus",
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST},
       {}},
      {"minimised and restored",
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
        SDL_WINDOWEVENT_FOCUS_GAINED},
       {"pause", "resume"}},
      {"hidden and shown", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, {"pause", "resume"}},
      {"focus while minimised",
       {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED},
       {"pause"}},
      {"minimised, hidden, then back maximised",
       {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN,
        SDL_WINDOWEVENT_MAXIMIZED},
       {"pause", "resume"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, since one of them ends while still paused and would affect the next.
    ScopedEngine engine;
    EventRouter router(*engine, 1000, 640);
    Calls calls;
    engine->scene().root().createChild("probe").addComponent<PauseProbe>().calls = &calls;
    for (Uint8 what : c.events) {
      router.handle(window(what));
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(engine->quitting());
  }
}

TEST_F(Router, ResizingMovesTheScreenAndClosingQuits) {
  SDL_Event resized = window(SDL_WINDOWEVENT_SIZE_CHANGED);
  // For a size change, data1 and data2 carry the new width and height. At 720 by 1280 the screen
  // fills the window without bars.
  resized.window.data1 = 720;
  resized.window.data2 = 1280;
  router_.handle(resized);
  EXPECT_EQ(router_.letterbox().area(), (engine::Letterbox::Area{0, 0, 720, 1280}));

  router_.handle(window(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(engine_->quitting());
}

}  // namespace
