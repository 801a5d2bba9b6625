#pragma once

#include <memory>

#include "platform/Vector2.h"
#include "platform/sdl/Letterbox.h"

union SDL_Event;

namespace engine {

class Engine;
class GameObject;
class InputField;
class ScrollRect;

// Turns window events into what the engine understands: pointer presses, holds and moves in
// reference pixels aimed at the control drawn under the pointer; wheel and drag scrolling;
// typed text for the selected text input; pause on minimising or hiding, resume on coming
// back, quit on closing. It counts what the window went through that asks for the screen to be
// drawn again.
class EventRouter {
 public:
  // Reference pixels one wheel notch scrolls.
  static constexpr float kWheelStep = 60;

  EventRouter(Engine& engine, int windowWidth, int windowHeight);

  void handle(const SDL_Event& event);
  const Letterbox& letterbox() const { return letterbox_; }
  // The text input that typing goes to: the selected control's, when it is active.
  InputField* focusedField() const;
  // The control under the held pointer, drawn pressed.
  GameObject* pressed() const;
  // Grows each time the window was shown, uncovered, resized, restored or focused, or its
  // drawing surfaces were lost: what was drawn before may no longer be on screen.
  unsigned long windowChanges() const { return windowChanges_; }

 private:
  void press(Vector2 point);
  void drag(Vector2 point);
  void scrollBy(float pixels, Vector2 at);
  void type(const char* text);
  void erase();
  void setPaused(bool paused);

  Engine& engine_;
  Letterbox letterbox_;
  bool paused_ = false;
  bool pressed_ = false;
  // The scroll view a press began on, while the pointer is held.
  std::weak_ptr<void> dragAlive_;
  ScrollRect* dragged_ = nullptr;
  float dragLastY_ = 0;
  unsigned long windowChanges_ = 0;
};

}  // namespace engine
