#pragma once

#include "platform/Vector2.h"

namespace engine {

class GameObject;

// Pointer state as the game reads it each frame. Drivers (the window or the headless
// script runner) report presses between frames; beginFrame latches them.
class Input {
 public:
  bool pointerDown() const { return down_; }
  bool pointerHeld() const { return held_; }
  Vector2 pointerPosition() const { return position_; }
  // The control that the last press selected, or none.
  GameObject* selected() const { return selected_; }
  // Selecting a tab makes it the chosen one of its sibling tabs.
  void setSelected(GameObject* object);
  // The control under a pointer that is held down, or none.
  GameObject* pressed() const { return held_ ? selected_ : nullptr; }
  // The object a scripted press aims at; none means the press is hit-tested by position.
  GameObject* pressTarget() const { return pressTarget_; }

  void press(Vector2 position, GameObject* target = nullptr);
  void release();
  void moveTo(Vector2 position);
  // Latches what was reported since the last frame: pressed this frame, held, position.
  void beginFrame();
  // Forgets an object that is being destroyed.
  void forget(const GameObject* object);

 private:
  bool down_ = false;
  bool held_ = false;
  Vector2 position_;
  GameObject* selected_ = nullptr;
  GameObject* pressTarget_ = nullptr;

  bool pendingPress_ = false;
  bool pendingRelease_ = false;
  Vector2 pendingPosition_;
  GameObject* pendingTarget_ = nullptr;
};

}  // namespace engine
