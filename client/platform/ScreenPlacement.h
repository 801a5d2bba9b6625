#pragma once

#include <functional>

#include "platform/Vector2.h"

namespace engine {

class GameObject;
class Scene;
class ScrollRect;

// Where the active objects land on the reference screen once scroll views have moved and
// clipped their contents and world views have projected theirs through their cameras. Drawing and
// pointer routing both go by it, so a tap lands on what is drawn under it.
class ScreenPlacement {
 public:
  struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    bool contains(Vector2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Rect intersect(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // The clip of objects outside every scroll view: wide enough to clip nothing on or off screen.
  static constexpr Rect kEverywhere{-1e7f, -1e7f, 2e7f, 2e7f};
  using Visitor = std::function<void(GameObject&, const Rect& rect, const Rect& clip)>;

  // Visits every active object in drawing order (tree order) with its rectangle and the clip
  // that its scroll-view ancestors impose.
  static void walk(const Scene& scene, const Visitor& visit);
  // The top-most active hit target under a reference point, inside its clip: a control, or a
  // blocking backdrop that keeps the tap from what lies beneath; none when there is none.
  static GameObject* controlAt(const Scene& scene, Vector2 point);
  // The top-most scroll view under a reference point, unless a hit target outside it is drawn
  // over it there.
  static ScrollRect* scrollViewAt(const Scene& scene, Vector2 point);
  // How far a scroll view's content (its first child) reaches below its bottom edge; 0 when it
  // fits.
  static float scrollRange(const GameObject& scrollView);
};

}  // namespace engine
